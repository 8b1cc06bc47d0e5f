// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

struct FormContext;

// The text of the "Help" box, with the vendor's addresses.
QString HelpBoxText();

// Click of "Help": shows the box, captioned with the application title, with
// the program's version on a last line.
void PushButton4_Click(FormContext& form);
