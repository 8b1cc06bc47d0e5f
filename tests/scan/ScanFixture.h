// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FakeForm.h"
#include "Fixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

const QString Hint = QStringLiteral("Unable to decode (Hint: check the quality of the image "
                                    "against the images found behind the 'Load Sample' button.");
// zbar reads it; the method turns the tool's line end into a trailing blank.
const QString ZbarSample = QStringLiteral("plain.webp");
const QString ZbarText = QStringLiteral("http://www.quelmora.example/fixtures?plain=1 ");
// Light on dark: zbar cannot read it, the QR reader can.
const QString ReaderSample = QStringLiteral("light-on-dark.webp");

// The window as the scan code sees it, in memory, with scripted UI services.
struct FormFixture : FakeForm<> {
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

// Copies a fixture image to a new name, so tests choose the paths they need.
inline QString copySample(const QString& name, const QString& target)
{
    QDir().mkpath(target.left(target.lastIndexOf('/')));
    QFile::remove(target);
    if (!QFile::copy(FixturePath(name), target))
        qFatal("cannot copy fixture %s", qPrintable(name));
    return target;
}

// A white image with no code in it.
inline QString writeBlankImage(const QString& path)
{
    QImage blank(120, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    if (!blank.save(path, "PNG"))
        qFatal("cannot write a blank image");
    return path;
}

inline QString expectedSampleText(const QString& name)
{
    return FixtureText(name);
}
