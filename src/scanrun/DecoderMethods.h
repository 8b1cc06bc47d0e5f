// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

struct FormContext;

// The barcode-tool method: zbarimg from the temporary folder, through a
// one-line shell script, its output read from "Result.dec" there. Reports its
// own failures and returns "" when nothing was decoded.
QString DecodeZbar(FormContext& form, const QString& path);

// The QR-tool method: the QRCode reader of the program folder, its result
// file "Result.dec" in the program folder taken whole. Reports its own
// failures and returns "" when nothing was decoded.
QString DecodeThoughtWorks(FormContext& form, const QString& path);
