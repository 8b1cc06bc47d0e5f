// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

// Standard output appends to the results being resumed (>> FILE) and a killed
// run cut their last line short: that line is dropped, so the file stays
// valid jsonl (its image was not taken from it and is scanned again). A last
// line that is a whole row without its line end gets the line end instead.
// Returns what to write first.
QByteArray MendCutLastLine(const QByteArray& resumed);
