// SPDX-License-Identifier: Apache-2.0
#include "WorkbookFile.h"

#include "AppConfig.h"
#include "AppError.h"
#include "SpreadsheetWorksheet.h"

#include <QFile>
#include <QRegularExpression>
#include <xlsxwriter.h>

namespace
{
constexpr int MaxCounter = 10000;

// Creates the file exclusively so that no other writer, and no second export
// in the same second, can end up sharing or replacing it.
QString reserveNewFile(const QString& folder, const QDateTime& when)
{
    for (int counter = 1; counter <= MaxCounter; ++counter) {
        const QString path = WorkbookFileName(folder, when, counter);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            throw AppError(QStringLiteral("Cannot create '%1': %2").arg(path, file.errorString()));
    }
    throw AppError(QStringLiteral("Cannot find a free file name in '%1'.").arg(folder));
}

// In the file format "_xHHHH_" stands for the character HHHH, so a text that
// holds such a sequence itself would be read back as another character. Its
// leading underscore is written as "_x005F_", the underscore's own escape;
// the lookahead also catches sequences that share an underscore
// ("_x0041_x0042_").
QString escapeLookalikes(const QString& text)
{
    static const QRegularExpression lookalike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString escaped = text;
    return escaped.replace(lookalike, QStringLiteral("_x005F_"));
}

// The text as libxlsxwriter takes it: a C string, so a NUL would end the
// cell there. The writer escapes the other control characters itself; a NUL
// is written in the same escape. Lookalikes go first, or this escape would
// be taken for one.
QByteArray cellBytes(const QString& text)
{
    QString escaped = escapeLookalikes(text);
    escaped.replace(QChar(0), QStringLiteral("_x0000_"));
    return escaped.toUtf8();
}

[[noreturn]] void fail(const QString& path, lxw_error error)
{
    QFile::remove(path);
    throw AppError(QStringLiteral("Cannot write the workbook '%1': %2")
                       .arg(path, QString::fromLocal8Bit(lxw_strerror(error))));
}
} // namespace

QString WorkbookFileName(const QString& folder, const QDateTime& when, int counter)
{
    QString name = QStringLiteral("%1 Results %2")
                       .arg(QLatin1String(AppConfig::DisplayName),
                            when.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
    if (counter > 1)
        name += QStringLiteral(" (%1)").arg(counter);
    return folder + QLatin1Char('/') + name + QStringLiteral(".xlsx");
}

QString WriteNewWorkbookFile(const SpreadsheetWorksheet& sheet, const QString& folder,
                             const QDateTime& when)
{
    const QString path = reserveNewFile(folder, when);
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook) {
        QFile::remove(path);
        throw AppError(QStringLiteral("Cannot create the workbook '%1'.").arg(path));
    }
    lxw_worksheet* worksheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error error = worksheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (int r = 1; r <= sheet.rowCount() && error == LXW_NO_ERROR; ++r) {
        for (int c = 1; c <= sheet.columnCount(r) && error == LXW_NO_ERROR; ++c) {
            const QString& text = sheet.text(r, c);
            if (!text.isEmpty())
                error = worksheet_write_string(worksheet, lxw_row_t(r - 1), lxw_col_t(c - 1),
                                               cellBytes(text).constData(), nullptr);
        }
    }
    const QVector<double>& widths = sheet.columnWidths();
    for (int c = 0; c < widths.size() && error == LXW_NO_ERROR; ++c)
        if (widths.at(c) > 0)
            error =
                worksheet_set_column(worksheet, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr);
    // Closing frees the workbook in every case, so it comes before any failure.
    const lxw_error closed = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        fail(path, error);
    if (closed != LXW_NO_ERROR)
        fail(path, closed);
    return path;
}
