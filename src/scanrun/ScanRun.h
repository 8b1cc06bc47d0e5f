// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

struct FormContext;

// What one run met, for callers that want a verdict (the command-line tool).
struct ScanSummary {
    int images = 0;
    int decoded = 0;
    int undecoded = 0;
    int notFound = 0;
};

// "Start Scanning": decodes every image of ListView1 into one row of
// ListView2, barcode tool first and the QR reader for what it cannot read.
// Owns the flag that keeps a press during a run (it lets window events run)
// from starting a second run inside the first.
class ScanRun
{
public:
    static const QString HintText;
    static const QString NotFoundText;

    void PushButton2_Click(FormContext& form);

    bool ScanInProgress() const { return m_scanInProgress; }
    // Outcome of the last run that got past its start.
    const ScanSummary& lastSummary() const { return m_summary; }

private:
    bool m_scanInProgress = false;
    ScanSummary m_summary;
};
