// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CommandLine.h"
#include "ImageOutcome.h"

#include <QByteArray>

class UiServices;

// The bytes of each output format, one image at a time, so rows stream out in
// input order as they are decoded.
class ResultWriter
{
public:
    // escapeControls: the output is a terminal, where control characters in
    // names and texts are shown escaped.
    ResultWriter(OutputFormat format, bool escapeControls, UiServices& ui);

    // csv and tsv: a row per code rather than per image; cells a spreadsheet
    // would take as a formula defused with a leading "'".
    void setOneRowPerCode(bool on) { m_rowPerCode = on; }
    void setForSpreadsheets(bool on) { m_forSpreadsheets = on; }

    QByteArray header() const;
    QByteArray row(const ImageOutcome& outcome);
    QByteArray footer() const;

private:
    QByteArray textRow(const ImageOutcome& outcome);
    QByteArray jsonRow(const ImageOutcome& outcome) const;
    QByteArray cell(const QByteArray& bytes) const;
    QByteArray tableRow(QList<QByteArray> fields) const;

    OutputFormat m_format;
    bool m_escape;
    UiServices& m_ui;
    bool m_firstRow = true;
    bool m_rowPerCode = false;
    bool m_forSpreadsheets = false;
};
