// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "SampleManifest.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

// The QR images made at build time by tests/fixtures/make-fixtures.py, and
// its manifest: a header row, then a row per image with its name, the decoder
// meant to read it ("zbar", "qrcode" or "none"), the QRCode attempt that
// reads it ("-" for none) and the exact text, escaped as in the samples.

struct Fixture {
    QString image; // "light-on-dark.webp"
    QString decoder;
    QString attempt;
    QString expected;
};

inline QString FixturePath(const QString& name)
{
    return QStringLiteral(QUELMORA_FIXTURES_DIR "/") + name;
}

inline QList<Fixture> ReadFixtures()
{
    QFile manifest(FixturePath(QStringLiteral("manifest.tsv")));
    if (!manifest.open(QIODevice::ReadOnly))
        qFatal("no fixture manifest in %s: build the quelmora_test_fixtures target",
               QUELMORA_FIXTURES_DIR);
    QList<Fixture> fixtures;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != 4)
            qFatal("bad fixture manifest row %d", int(i + 1));
        fixtures << Fixture{QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]),
                            QString::fromUtf8(fields[2]),
                            UnescapeManifestText(QString::fromUtf8(fields[3]))};
    }
    return fixtures;
}

// The text a fixture image holds.
inline QString FixtureText(const QString& name)
{
    for (const Fixture& fixture : ReadFixtures())
        if (fixture.image == name)
            return fixture.expected;
    qFatal("no fixture %s", qPrintable(name));
}
