// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class ImageListView;
struct FormContext;

// The sample images beside the program: their full paths are recorded once
// per user, scrambled, in the setting "Snapshot", and loaded from there.

// Start-up: records the sample files when "Snapshot" is empty or missing.
// Failures pass to the caller.
void StartupRecordSampleFiles(FormContext& form);

// Records every file of the program's "Samples" folder (hidden ones too,
// subfolders not), "|" between the paths. Failures pass to the caller.
void RecordSampleFiles(FormContext& form);

// Appends each recorded file that exists and is not listed yet, then offers
// to open the Samples folder. Failures pass to the caller.
void LoadSampleFiles(FormContext& form);

// True when an entry has exactly this text (letter case counts).
bool IsInList(const ImageListView& list, const QString& text);

// "Load Sample/Example Files".
void PushButton6_Click(FormContext& form);
