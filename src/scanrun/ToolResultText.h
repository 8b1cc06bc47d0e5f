// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

// Reading what the barcode tool leaves in its result file. The tool runs in
// binary mode and writes a QR code's data bytes as they stand, whatever their
// character set.

// UTF-8 when the bytes are valid UTF-8, else Shift_JIS when valid, else ISO-8859-1.
QString DecodeToolBytes(const QByteArray& bytes);

// Our tool ends each symbol's line with CR LF, as zbarimg does on Windows, so
// its text stands as written and a LF inside a code's data stays. Output whose
// last line ends in a bare LF comes from a tool that ends lines with LF alone
// (Debian's zbarimg, or ours from before): there every LF not already
// preceded by CR is read as CR LF, the nearest the text can come.
QString WithCrLfLineEnds(const QString& text);

// The result file as text: "" when it is missing, "empty file" when it holds
// no byte, UTF-16LE when the first byte is 0xFF or 0xFE (the mark stays),
// otherwise DecodeToolBytes; line ends as WithCrLfLineEnds. Throws AppError.
QString ReadToolResult(const QString& path);
// The same text for the tool's output bytes already in hand (the batch engine
// gets them from the decoding library rather than from a result file).
QString ToolResultOfBytes(const QByteArray& bytes);

// The tool's output as one line: every "QR-Code:" removed, then every CR LF
// replaced by a blank, then every tab replaced by a blank.
QString ToolResultLine(QString text);
