// SPDX-License-Identifier: Apache-2.0
#include "ResultWriter.h"

#include "MemoryViews.h"
#include "PathBytes.h"
#include "results/ResultsText.h"

namespace
{
QByteArray JsonString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out("\"");
    qsizetype run = 0; // start of the characters that need no escape
    const auto flush = [&](qsizetype end) { out += text.mid(run, end - run).toUtf8(); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool plain =
            (u >= 0xA0 && !IsBidiControl(u)) || (u >= 0x20 && u < 0x7F && u != '"' && u != '\\');
        if (plain)
            continue;
        flush(i);
        run = i + 1;
        if (u == '"' || u == '\\')
            out += QByteArray("\\") + char(u);
        else if (u == '\n')
            out += "\\n";
        else if (u == '\r')
            out += "\\r";
        else if (u == '\t')
            out += "\\t";
        else // other C0, DEL, C1 and bidi controls: valid JSON either way, and never
             // steers a terminal or turns the text shown around
            out += QByteArray("\\u") + hex[(u >> 12) & 15] + hex[(u >> 8) & 15] +
                   hex[(u >> 4) & 15] + hex[u & 15];
    }
    flush(text.size());
    return out + '"';
}

QByteArray CsvField(const QByteArray& value)
{
    if (!value.contains(',') && !value.contains('"') && !value.contains('\r') &&
        !value.contains('\n'))
        return value;
    QByteArray quoted = value;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

// OWASP's defence against CSV injection: a spreadsheet runs a cell that
// starts with one of these as a formula (=HYPERLINK(...), =cmd|...). Some
// take the full-width forms (＝ ＋ － ＠) for them too, and skip blanks
// before them.
QByteArray Defused(const QByteArray& value)
{
    if (value.startsWith('\t') || value.startsWith('\r'))
        return '\'' + value;
    static const QByteArray blanks[] = {" ", "\xC2\xA0", "\xE3\x80\x80"};
    static const QByteArray triggers[] = {
        "=", "+", "-", "@", "\xEF\xBC\x9D", "\xEF\xBC\x8B", "\xEF\xBC\x8D", "\xEF\xBC\xA0"};
    qsizetype at = 0;
    for (bool skipped = true; skipped;) {
        skipped = false;
        for (const QByteArray& blank : blanks)
            if (value.mid(at).startsWith(blank)) {
                at += blank.size();
                skipped = true;
            }
    }
    for (const QByteArray& trigger : triggers)
        if (value.mid(at).startsWith(trigger))
            return '\'' + value;
    return value;
}

QByteArray TsvField(QByteArray value)
{
    value.replace("\\", "\\\\");
    value.replace("\t", "\\t");
    value.replace("\n", "\\n");
    value.replace("\r", "\\r");
    return value;
}
} // namespace

ResultWriter::ResultWriter(OutputFormat format, bool escapeControls, UiServices& ui)
    : m_format(format), m_escape(escapeControls), m_ui(ui)
{
}

QByteArray ResultWriter::cell(const QByteArray& bytes) const
{
    return m_escape ? EscapedForTerminal(bytes) : bytes;
}

QByteArray ResultWriter::header() const
{
    if (m_format == OutputFormat::Csv)
        return "path,status,decoder,text,data\r\n";
    if (m_format == OutputFormat::Tsv)
        return "path\tstatus\tdecoder\ttext\tdata\n";
    return QByteArray();
}

QByteArray ResultWriter::footer() const
{
    // The text file ends with one more line end (WriteTextFile's), when it
    // has any row at all.
    if (m_format == OutputFormat::Text && !m_firstRow)
        return "\r\n";
    return QByteArray();
}

QByteArray ResultWriter::textRow(const ImageOutcome& outcome)
{
    // The window's own layout, of a list holding this one row: its title line
    // goes out before the first row only.
    const QByteArray name = cell(outcome.rowName);
    const bool rawName = !IsValidUtf8(name);
    MemoryResultsList one;
    const int row = one.appendRow(QString::fromUtf8(name));
    one.setCell(row, 2,
                m_escape ? QString::fromUtf8(cell(outcome.rowText.toUtf8())) : outcome.rowText);
    const QByteArray layout = ResultsTextLayout(m_ui, one).toUtf8();
    const int titleEnd = layout.indexOf("\r\n") + 2;
    QByteArray line = layout.mid(titleEnd);
    if (rawName) {
        // A name that is not UTF-8 keeps its bytes: it leads the line.
        line = name + line.mid(QString::fromUtf8(name).toUtf8().size());
    }
    if (m_firstRow) {
        m_firstRow = false;
        return layout.left(titleEnd) + line;
    }
    return line;
}

QByteArray ResultWriter::jsonRow(const ImageOutcome& outcome) const
{
    QByteArray line = "{\"path\":" + JsonString(QString::fromUtf8(outcome.given));
    if (!IsValidUtf8(outcome.given))
        line += ",\"path_base64\":\"" + outcome.given.toBase64() + '"';
    line += QByteArray(",\"status\":\"") + StatusName(outcome.status) + '"';
    line += ",\"decoder\":" +
            (outcome.decoder.isEmpty() ? QByteArray("null") : JsonString(outcome.decoder));
    line += ",\"text\":" + JsonString(outcome.rowText);
    line += ",\"symbols\":[";
    for (int i = 0; i < outcome.symbols.size(); ++i)
        line += (i ? "," : "") + JsonString(outcome.symbols.at(i));
    line += ']';
    if (outcome.size >= 0)
        line += ",\"size\":" + QByteArray::number(outcome.size) +
                ",\"mtime_ns\":" + QByteArray::number(outcome.mtimeNs);
    if (!outcome.error.isEmpty())
        line += ",\"error\":" + JsonString(outcome.error);
    return line + "}\n";
}

QByteArray ResultWriter::row(const ImageOutcome& outcome)
{
    switch (m_format) {
    case OutputFormat::Text:
        return textRow(outcome);
    case OutputFormat::Jsonl:
        return jsonRow(outcome);
    case OutputFormat::Csv:
    case OutputFormat::Tsv:
        break;
    }
    const QList<QByteArray> fields = {cell(outcome.given), StatusName(outcome.status),
                                      outcome.decoder.toUtf8(), cell(outcome.rowText.toUtf8())};
    if (m_rowPerCode && outcome.symbols.size() > 1) {
        QByteArray rows;
        for (const QString& symbol : outcome.symbols)
            rows += tableRow(fields + QList<QByteArray>{cell(symbol.toUtf8())});
        return rows;
    }
    // Several codes in one cell, one per line: only --one-row-per-code or
    // jsonl keep apart codes whose own data holds a line feed.
    QByteArray data;
    for (int i = 0; i < outcome.symbols.size(); ++i)
        data += (i ? "\n" : "") + outcome.symbols.at(i).toUtf8();
    return tableRow(fields + QList<QByteArray>{cell(data)});
}

QByteArray ResultWriter::tableRow(QList<QByteArray> fields) const
{
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (m_forSpreadsheets)
            fields[i] = Defused(fields[i]);
        if (i)
            line += m_format == OutputFormat::Csv ? ',' : '\t';
        line += m_format == OutputFormat::Csv ? CsvField(fields[i]) : TsvField(fields[i]);
    }
    return line + (m_format == OutputFormat::Csv ? "\r\n" : "\n");
}
