// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodedCode.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What became of one image, with the row the window's scan run gives it.
struct ImageOutcome {
    enum class Status { Decoded, NoCode, Missing, Unreadable, Error };

    QByteArray given; // the path as the user gave it
    QByteArray path;  // absolute, as listed
    Status status = Status::NoCode;
    QString decoder; // "zbar", "reader", or empty

    // The results row: "Image File" (bytes: a name need not be UTF-8) and "Result".
    QByteArray rowName;
    QString rowText;

    QList<QString> symbols;         // each code's data, without the row's line rules
    std::vector<DecodedCode> codes; // each code with its bytes, place and reader, where known
    QString error;                  // why it failed or could not be read, if it did

    // The file when it was taken from the input; -1 when it could not be looked at.
    qint64 size = -1;
    qint64 mtimeNs = -1;
};

const char* StatusName(ImageOutcome::Status status);

// The barcode tool's answer as the barcode-tool method makes it a text: "" when
// nothing was decoded (or the tool did not end with its success status), else
// one line (prefixes gone, line breaks and tabs blanks).
QString ZbarResultText(int status, const QByteArray& output);

// The reader's answer as the QR-tool method takes it: "" when nothing was
// decoded (or the reader did not end with its success status), else the
// whole text.
QString ReaderResultText(int status, const QByteArray& text);

// Each symbol's data from the barcode tool's output (the symbology's name,
// ":", the data and CR LF per symbol; a linear barcode beside a QR code is a
// code of its own), and from the reader's text (codes joined by CR LF).
QList<QString> ZbarSymbols(const QByteArray& output);
QList<QString> ReaderSymbols(const QString& text);

// The QR-first engine's row text: one line, whatever the codes hold.
// Backslash, tab, carriage return and line feed in a code are written \\,
// \t, \r and \n; several codes are joined by " \| " (which the escaping
// never makes on its own).
QString OneLineText(const QList<QString>& symbols);

// The scan run's rows: a decoded image by its file name, one that did not
// decode by its full path with the hint, a file not present with "File Not
// Found.". The outcome's path and status must be set.
void SetScanRow(ImageOutcome& outcome, const QString& decodedText);

// Whether a path names something to hand to a decoder: a regular file (also
// behind a link), whatever its name.
bool IsScannableFile(const QByteArray& path);

// What is said of a file that is not there: "File Not Found.", with a hint
// when the name looks like a pattern that no shell expanded; of something
// at path that is neither a regular file nor a folder (a FIFO, /dev/zero),
// what it is.
QString MissingFileMessage(const QString& shownName, const QByteArray& path = QByteArray());

// Whether the reader's status says the file is no image it can load (not an
// image, cut short, too large), rather than an image without a code.
bool ReaderCouldNotLoad(int status);

// Why the reader could not load the image at path, in its words (the image
// is loaded again: quick, since it failed before).
QString ReasonNotLoaded(const QByteArray& path);
