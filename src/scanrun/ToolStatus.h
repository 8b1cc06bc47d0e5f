// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

struct FormContext;
struct RunLimits;

// What a decoder tool's exit status (as RunAndWait returns it) says about the
// result it left. Only a tool that ended on its own with its success status
// left a result that may be taken: a result whose writing failed, or whose
// tool a signal ended, may be cut short.

// RunAndWait never answered (a failure passed out of its wait).
constexpr int StatusUnknown = -1;

struct ToolStatusRules {
    const char* toolName; // as told in the trouble report
    int success;          // the result file holds the decoded text
    const int* normal;    // other statuses that mean "nothing decoded"
    int normalCount;
};

// The barcode tool, through its script (the script's status is the tool's):
// 0 symbols found; 1 the image could not be read; 4 no symbol found; 2 its
// output could not be written whole.
extern const ToolStatusRules BarcodeToolStatus;
// The QR reader: 0 decoded; 1 nothing found; 3 not a readable image; 4 too large.
extern const ToolStatusRules ReaderStatus;

// True when the tool's result file may be taken as its answer.
bool ToolSucceeded(const ToolStatusRules& rules, int status);

// What went wrong with the tool, when the status is neither success nor a
// normal "nothing decoded"; empty otherwise.
QString ToolTroubleText(const ToolStatusRules& rules, int status,
                        const RunLimits* limits = nullptr);

// Tells form.toolTrouble (when there is one) what went wrong with the tool
// for this image, when the status is neither success nor a normal "nothing
// decoded". Quiet otherwise; never throws.
void ReportToolTrouble(FormContext& form, const QString& imagePath, const ToolStatusRules& rules,
                       int status);

// Tells form.toolTrouble (when there is one) that the tool could not run at
// all for this image, and why.
void ReportToolNotRun(FormContext& form, const QString& imagePath, const ToolStatusRules& rules,
                      const QString& why);
