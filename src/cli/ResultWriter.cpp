// SPDX-License-Identifier: Apache-2.0
#include "ResultWriter.h"

#include "MemoryViews.h"
#include "PathBytes.h"
#include "ResultFields.h"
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

// "name": of a field whose name needs no escape.
QByteArray JsonKey(const char* name)
{
    return '"' + QByteArray(name) + "\":";
}

QByteArray JsonText(const std::string& utf8)
{
    return JsonString(QString::fromStdString(utf8));
}

QByteArray JsonNumberOrNull(int value, bool known)
{
    return known ? QByteArray::number(value) : QByteArray("null");
}

QByteArray CornersText(const DecodedCode& code, const char* pointStart, const char* pointEnd,
                       const char* between)
{
    QByteArray text;
    for (std::size_t i = 0; i < code.corners.size(); ++i)
        text += (i ? between : "") + QByteArray(pointStart) +
                QByteArray::number(code.corners[i].x) + ',' +
                QByteArray::number(code.corners[i].y) + pointEnd;
    return text;
}

// One code with all that is known of it; unknowns are null.
QByteArray JsonCode(const DecodedCode& code)
{
    namespace Field = ResultField::Code;
    const QByteArray bytes(code.bytes.data(), qsizetype(code.bytes.size()));
    const QByteArray null("null");
    QByteArray object = '{' + JsonKey(Field::Bytes) + '"' + bytes.toBase64() + '"';
    object += ',' + JsonKey(Field::Text) + (code.isText ? JsonText(code.text) : null);
    object += ',' + JsonKey(Field::TextEncoding) +
              (code.textEncoding.empty() ? null : JsonText(code.textEncoding));
    object += ',' + JsonKey(Field::Eci) + JsonNumberOrNull(code.eci, code.eci >= 0);
    object += ',' + JsonKey(Field::Format) + '"' + (code.microQr ? "MicroQRCode" : "QRCode") + '"';
    object += ',' + JsonKey(Field::Version) + JsonNumberOrNull(code.version, code.version > 0);
    object +=
        ',' + JsonKey(Field::EcLevel) + (code.ecLevel.empty() ? null : JsonText(code.ecLevel));
    object += ',' + JsonKey(Field::Corners) +
              (code.hasCorners ? '[' + CornersText(code, "[", "]", ",") + ']' : null);
    object += ',' + JsonKey(Field::Decoder) + JsonText(code.decoder);
    object += ',' + JsonKey(Field::Attempt) + JsonText(code.attempt);
    object += ',' + JsonKey(Field::Page) + QByteArray::number(code.page);
    return object + '}';
}

// The code's columns of a row per code.
QList<QByteArray> CodeCells(const DecodedCode& code)
{
    const QByteArray bytes(code.bytes.data(), qsizetype(code.bytes.size()));
    return {QByteArray::number(code.page),
            code.version > 0 ? QByteArray::number(code.version) : QByteArray(),
            QByteArray::fromStdString(code.ecLevel),
            QByteArray::fromStdString(code.textEncoding),
            bytes.toBase64(),
            code.hasCorners ? CornersText(code, "", "", " ") : QByteArray()};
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
    if (m_format != OutputFormat::Csv && m_format != OutputFormat::Tsv)
        return QByteArray();
    QList<QByteArray> names = {ResultField::Path, ResultField::Status, ResultField::Decoder,
                               ResultField::Text, ResultField::Data};
    // A row per code carries that code's facts too.
    if (m_rowPerCode)
        names << ResultField::Code::Page << ResultField::Code::Version << ResultField::Code::EcLevel
              << ResultField::Code::TextEncoding << ResultField::Code::BytesBase64
              << ResultField::Code::Corners;
    const char* separator = m_format == OutputFormat::Csv ? "," : "\t";
    return names.join(separator) + (m_format == OutputFormat::Csv ? "\r\n" : "\n");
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
    QByteArray line =
        '{' + JsonKey(ResultField::Path) + JsonString(QString::fromUtf8(outcome.given));
    if (!IsValidUtf8(outcome.given))
        line += ',' + JsonKey(ResultField::PathBase64) + '"' + outcome.given.toBase64() + '"';
    line += ',' + JsonKey(ResultField::Status) + '"' + StatusName(outcome.status) + '"';
    line += ',' + JsonKey(ResultField::Decoder) +
            (outcome.decoder.isEmpty() ? QByteArray("null") : JsonString(outcome.decoder));
    line += ',' + JsonKey(ResultField::Text) + JsonString(outcome.rowText);
    line += ',' + JsonKey(ResultField::Symbols) + '[';
    for (int i = 0; i < outcome.symbols.size(); ++i)
        line += (i ? "," : "") + JsonString(outcome.symbols.at(i));
    line += ']';
    // The window's tools give texts only: codes read by them are left out
    // rather than shown as none.
    if (outcome.codes.size() == std::size_t(outcome.symbols.size())) {
        line += ',' + JsonKey(ResultField::Codes) + '[';
        for (std::size_t i = 0; i < outcome.codes.size(); ++i)
            line += (i ? "," : "") + JsonCode(outcome.codes[i]);
        line += ']';
    }
    if (outcome.size >= 0)
        line += ',' + JsonKey(ResultField::Size) + QByteArray::number(outcome.size) + ',' +
                JsonKey(ResultField::MtimeNs) + QByteArray::number(outcome.mtimeNs);
    if (!outcome.error.isEmpty())
        line += ',' + JsonKey(ResultField::Error) + JsonString(outcome.error);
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
    if (m_rowPerCode) {
        // The codes' facts where the engine has them, one each.
        const bool known = outcome.codes.size() == std::size_t(outcome.symbols.size());
        QByteArray rows;
        for (int i = 0; i < outcome.symbols.size(); ++i) {
            QList<QByteArray> cells =
                fields + QList<QByteArray>{cell(outcome.symbols.at(i).toUtf8())};
            cells += known ? CodeCells(outcome.codes[std::size_t(i)]) : QList<QByteArray>(6);
            rows += tableRow(cells);
        }
        if (outcome.symbols.isEmpty())
            rows = tableRow(fields + QList<QByteArray>(7));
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
