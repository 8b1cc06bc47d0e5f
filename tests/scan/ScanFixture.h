#pragma once

#include "FakeForm.h"
#include "SampleManifest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

const QString Hint = QStringLiteral("Unable to decode (Hint: check the quality of the image "
                                    "against the images found behind the 'Load Sample' button.");
// zbar reads it; the method turns the tool's line end into a trailing blank.
const QString ZbarSample = QStringLiteral("qrcode-1/13.webp");
const QString ZbarText = QStringLiteral("http://google.com/gwt/n?u=bluenile.com ");
// Inverted: zbar cannot read it, the QR reader can.
const QString ReaderSample = QStringLiteral("qrcode-2/qr-inv-1.webp");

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

// A white image with no code in it.
inline QString writeBlankImage(const QString& path)
{
    QImage blank(120, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    if (!blank.save(path, "PNG"))
        qFatal("cannot write a blank image");
    return path;
}

// The text a sample image holds, from the samples' manifest.
inline QString expectedSampleText(const QString& relative)
{
    for (const SampleText& sample : ReadSampleManifest(QStringLiteral(QUELMORA_QR_SAMPLES_DIR)))
        if (sample.image == relative)
            return sample.expected;
    qFatal("no manifest entry for %s", qPrintable(relative));
}
