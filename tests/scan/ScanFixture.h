#pragma once

#include "CommonDialog.h"
#include "FakeUiServices.h"
#include "FormContext.h"
#include "MemoryViews.h"
#include "SettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The window as the scan code sees it, in memory, with scripted UI services.
struct FormFixture {
    FakeUiServices ui;
    SettingsStore settings;
    MemoryImageList images;
    MemoryResultsList results;
    MemoryStatusLine bar;
    MemoryPointer pointer;
    CommonDialog dialog;
    FormContext form{ui, settings, images, results, bar, pointer, dialog};

    QString cell(int row, int column) const { return results.cell(row, column); }
};

inline QString writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString samplePath(const QString& relative)
{
    return QStringLiteral(QUELMORA_QR_SAMPLES_DIR "/") + relative;
}

// Copies a sample image to a new name, so tests choose the paths they need.
inline QString copySample(const QString& relative, const QString& target)
{
    QDir().mkpath(target.left(target.lastIndexOf('/')));
    QFile::remove(target);
    if (!QFile::copy(samplePath(relative), target))
        qFatal("cannot copy sample %s", qPrintable(relative));
    return target;
}
