// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class UiServices;

// The character-shift scrambler of the sample record. It works on the UTF-8
// bytes of the text, so a path with any characters survives: each byte c
// (1 to 255) is shifted by the code k of the key's next letter, the key
// repeating, to s = c + k, less 255 when above 255; s is stored as the
// character of that code (1 to 255). Events are let run before each byte.
// More than 32767 bytes fail with an overflow AppError.
QString ScrambleText(UiServices& ui, const QString& text, const QString& key);

// The reverse: s = c - k, plus 255 when below 1, and the bytes read as UTF-8.
// Throws AppError for more than 32767 characters and for a damaged text: a
// character outside 1 to 255, or bytes that are not UTF-8.
QString UnscrambleText(UiServices& ui, const QString& text, const QString& key);
