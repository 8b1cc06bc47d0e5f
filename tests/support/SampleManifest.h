// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFile>
#include <QList>
#include <QString>

// The manifest.tsv of the QR samples: a header row, then a row per image
// with its path relative to the samples folder, the kind of expectation and
// the expected text, in which only backslash, tab, LF and CR are escaped.

struct SampleText {
    QString image; // "qrcode-1/13.webp"
    QString expected;
};

// Undoes the manifest's escapes \\n \\r \\t and \\\\.
inline QString UnescapeManifestText(const QString& field)
{
    QString text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const QChar next = field[++i];
        text += next == 'n'   ? QChar('\n')
                : next == 'r' ? QChar('\r')
                : next == 't' ? QChar('\t')
                              : next;
    }
    return text;
}

// The images with an expected text, in the manifest's order; empty when the
// manifest cannot be read.
inline QList<SampleText> ReadSampleManifest(const QString& samplesFolder)
{
    QFile manifest(samplesFolder + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    QList<SampleText> samples;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() < 3 || fields[1] != "text")
            continue;
        samples << SampleText{QString::fromUtf8(fields[0]),
                              UnescapeManifestText(QString::fromUtf8(fields[2]))};
    }
    return samples;
}
