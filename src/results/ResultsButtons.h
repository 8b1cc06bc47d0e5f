// SPDX-License-Identifier: Apache-2.0
#pragma once

struct FormContext;

// Click handlers of the buttons under the results list.

// "Save Results As Text": asks for a file name and writes the list as tab-separated text.
void PushButton7_Click(FormContext& form);
// "Copy Results To Clipboard": the marked rows (every row when none is marked) as aligned text.
void PushButton18_Click(FormContext& form);
// "Clear List" beside the copy button: removes every result row.
void PushButton8_Click(FormContext& form);
// "Send Results To Excel": the list into a new workbook of the spreadsheet program.
void PushButton13_Click(FormContext& form);

// True when a spreadsheet program can be had; otherwise tells the user and
// answers false. Never fails outward.
bool SaveResultsAsExcelFileIsExcelInstalled(FormContext& form);
