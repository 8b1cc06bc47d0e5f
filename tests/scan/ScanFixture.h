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
#include <functional>

// Fake UI services that also let a test look at the state when a box opens.
class BoxWatchingUi : public FakeUiServices
{
public:
    std::function<void(const QString&)> onBox;

protected:
    MessageAnswer showMessageBox(const QString& text, const QString& title, int style) override
    {
        if (onBox)
            onBox(text);
        return FakeUiServices::showMessageBox(text, title, style);
    }
};

// The window as the scan code sees it, in memory, with scripted UI services.
struct FormFixture {
    BoxWatchingUi ui;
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

// The text a sample image holds, from the samples' manifest.
inline QString expectedSampleText(const QString& relative)
{
    QFile manifest(QStringLiteral(QUELMORA_QR_SAMPLES_DIR "/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        qFatal("cannot read the samples' manifest");
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || QString::fromUtf8(fields[0]) != relative)
            continue;
        QString text;
        const QString escaped = QString::fromUtf8(fields[2]);
        for (int i = 0; i < escaped.size(); ++i) {
            if (escaped[i] != '\\' || i + 1 == escaped.size()) {
                text += escaped[i];
                continue;
            }
            const QChar next = escaped[++i];
            text += next == 'n'   ? QChar('\n')
                    : next == 'r' ? QChar('\r')
                    : next == 't' ? QChar('\t')
                                  : next;
        }
        return text;
    }
    qFatal("no manifest entry for %s", qPrintable(relative));
}
