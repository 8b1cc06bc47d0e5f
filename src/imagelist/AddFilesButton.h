// SPDX-License-Identifier: Apache-2.0
#pragma once

struct FormContext;

// "Add Image File(s)": appends the files chosen in the window's file dialog,
// without testing whether they exist or are listed already.
void PushButton1_Click(FormContext& form);
