// SPDX-License-Identifier: Apache-2.0
// Times the three exports of the results list (save as text, copy to the
// clipboard, workbook) over a widget list of many rows, once with the event
// pump the exports call before every cell and once with a pump that does
// nothing, and shows how often the window got to handle its events.

#include "AppError.h"
#include "FormContext.h"
#include "MemoryViews.h"
#include "UiServices.h"
#include "results/ResultsButtons.h"
#include "results/SpreadsheetOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

namespace
{
// The results list as a QTreeWidget, the way the window shows it.
class TreeResultsView : public ResultsView
{
public:
    // Maps the 1-based rows and columns of ResultsView onto the tree's 0-based items and columns.
    // check() rejects any index outside them.
    explicit TreeResultsView(QTreeWidget& tree) : m_tree(tree) {}
    int columnCount() const override { return m_tree.columnCount(); }
    QString columnTitle(int column) const override
    {
        check(1, column);
        return m_tree.headerItem()->text(column - 1);
    }
    int rowCount() const override { return m_tree.topLevelItemCount(); }
    QString cell(int row, int column) const override
    {
        check(row, column);
        return m_tree.topLevelItem(row - 1)->text(column - 1);
    }
    bool checked(int row) const override
    {
        check(row, 1);
        // A row's checkbox is the one in its first column.
        return m_tree.topLevelItem(row - 1)->checkState(0) == Qt::Checked;
    }
    // Returns the new row's 1-based number, which is the item count after adding. The item is
    // given the tree as parent and starts unchecked, so it shows a checkbox.
    int appendRow(const QString& text) override
    {
        auto* item = new QTreeWidgetItem(&m_tree, QStringList{text});
        item->setCheckState(0, Qt::Unchecked);
        return m_tree.topLevelItemCount();
    }
    void setCell(int row, int column, const QString& text) override
    {
        check(row, column);
        m_tree.topLevelItem(row - 1)->setText(column - 1, text);
    }
    void clear() override { m_tree.clear(); }

private:
    // Bounds follow the tree's current size. Row or column 0, or one past the end, throws AppError
    // with SubscriptOutOfRange.
    void check(int row, int column) const
    {
        if (row < 1 || row > m_tree.topLevelItemCount() || column < 1 ||
            column > m_tree.columnCount())
            throw AppError(QStringLiteral("Index out of bounds"), ErrorNumber::SubscriptOutOfRange);
    }
    QTreeWidget& m_tree;
};

// Real event pump and clipboard; the dialogs answer at once.
class BenchUi : public UiServices
{
public:
    // When false, pumpEvents still counts and times each call but handles no events; this gives
    // the no-pump baseline.
    bool pumping = true;
    // Returned by every save dialog, so exports write here without asking.
    QString savePath;
    long pumps = 0;
    qint64 longestGapNs = 0;
    // Text of each "Application Error" box; any entry makes main exit with 1.
    QStringList errors;

    void startRun()
    {
        pumps = 0;
        longestGapNs = 0;
        m_sincePump.start();
    }
    // Lets measure count the stretch after the last pump.
    qint64 gapSinceLastPump() const { return m_sincePump.nsecsElapsed(); }

    QStringList openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return savePath; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void pumpEvents() override
    {
        // Taken before events are handled, so handling time is not part of a gap.
        longestGapNs = qMax(longestGapNs, m_sincePump.nsecsElapsed());
        ++pumps;
        if (pumping)
            QCoreApplication::processEvents();
        m_sincePump.start();
    }
    bool clearClipboard() override
    {
        QGuiApplication::clipboard()->clear();
        return true;
    }
    bool setClipboardText(const QString& text) override
    {
        QGuiApplication::clipboard()->setText(text);
        return true;
    }
    bool openUrl(const QUrl&) override { return false; }
    double randomDraw() override { return 0.5; }

protected:
    MessageAnswer showMessageBox(const QString& text, const QString& title, int) override
    {
        if (title == QLatin1String("Application Error"))
            errors << text;
        return AnswerOk;
    }
    QString showInputBox(const QString&, const QString&, const QString&) override { return {}; }

private:
    QElapsedTimer m_sincePump;
};

struct Measurement {
    double ms = 0;
    long pumps = 0;
    double longestGapMs = 0;
    long ticks = 0; // timer events the window handled meanwhile
};

// The 1 ms timer gets its first events handled before ticks is reset, so ticks counts only
// timeouts delivered while the operation runs. The timer stops when measure returns.
Measurement measure(BenchUi& ui, const std::function<void()>& operation)
{
    long ticks = 0;
    QTimer timer; // stands in for the window's own events: repaints, clicks
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QCoreApplication::processEvents();
    ticks = 0;
    ui.startRun();
    QElapsedTimer clock;
    clock.start();
    operation();
    Measurement m;
    m.ms = clock.nsecsElapsed() / 1e6;
    m.pumps = ui.pumps;
    // Includes the tail after the last pump, so an operation that never pumps reports its whole
    // time as the gap.
    m.longestGapMs = qMax(ui.longestGapNs, ui.gapSinceLastPump()) / 1e6;
    m.ticks = ticks;
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A non-numeric argument gives 0 rows.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path())); // the workbook goes to HOME/Documents
    // Keeps the config folder inside the temporary home as well.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    // /bin/true exits at once and does nothing.
    qputenv(SpreadsheetOpenerVariable, "/bin/true");

    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Image File"), QStringLiteral("Result")});
    tree.setRootIsDecorated(false);
    tree.resize(800, 600);
    tree.show();
    TreeResultsView view(tree);
    for (int r = 1; r <= rows; ++r) {
        // Names are zero-padded to five digits: row 7 becomes IMG_00007.png.
        view.appendRow(QStringLiteral("IMG_%1.png").arg(r, 5, 10, QLatin1Char('0')));
        // The result text carries '?', '&' and '=' in every row.
        view.setCell(r, 2, QStringLiteral("https://example.com/item?id=%1&check=a=b").arg(r));
    }

    BenchUi ui;
    ui.savePath = home.path() + "/results.txt";
    MemoryForm memory(ui);
    FormContext form = memory.with(view);

    struct Operation {
        const char* name;
        std::function<void()> run;
    };
    const Operation operations[] = {
        {"save as text", [&] { PushButton7_Click(form); }},
        {"copy to clipboard", [&] { PushButton18_Click(form); }},
        {"workbook export", [&] { PushButton13_Click(form); }},
    };

    std::printf("%d result rows, platform %s\n\n", rows,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-18s %12s %12s %7s %9s %14s %12s\n", "operation", "pumped ms", "no-pump ms",
                "ratio", "pumps", "longest gap ms", "timer ticks");
    for (const Operation& operation : operations) {
        ui.pumping = true;
        const Measurement pumped = measure(ui, operation.run);
        ui.pumping = false;
        const Measurement bare = measure(ui, operation.run);
        // Ratio of pumped to bare time; 0 when the bare run measured 0 ms.
        std::printf("%-18s %12.1f %12.1f %7.2f %9ld %14.2f %12ld\n", operation.name, pumped.ms,
                    bare.ms, bare.ms > 0 ? pumped.ms / bare.ms : 0.0, pumped.pumps,
                    pumped.longestGapMs, pumped.ticks);
    }

    // Counts every file the workbook exports left in HOME/Documents.
    const QStringList workbooks = QDir(home.path() + "/Documents").entryList(QDir::Files);
    std::printf("\nsaved text: %lld bytes; clipboard: %lld characters; workbooks written: %lld\n",
                QFileInfo(ui.savePath).size(),
                qlonglong(QGuiApplication::clipboard()->text().size()),
                qlonglong(workbooks.size()));
    for (const QString& error : ui.errors)
        std::printf("error: %s\n", qPrintable(error));
    return ui.errors.isEmpty() ? 0 : 1;
}
