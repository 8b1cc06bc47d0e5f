// SPDX-License-Identifier: Apache-2.0
#include "LocationTags.h"
#include "ResultsForm.h"
#include "TestEnvironment.h"
#include "results/ResultsButtons.h"
#include "results/SpreadsheetApplication.h"
#include "results/SpreadsheetOpener.h"
#include "results/WorkbookFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <unistd.h>

namespace
{
// The two texts must appear in this order: the first from the check, the second for the feature.
const QString NotInstalledCheck =
    QStringLiteral("Excel is not installed on this computer. You need to have it installed to "
                   "use this software without error.");
const QString NotInstalledFeature =
    QStringLiteral("Excel is not installed on this computer. You need to have it installed to "
                   "use this feature.");

// Prints every filled cell (coordinate, data type, value) and the column widths.
const char* DumpWorkbook = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
cells = [[c.coordinate, c.data_type, c.value] for row in ws.iter_rows() for c in row
         if c.value is not None]
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps({"cells": cells, "widths": widths}))
)";

// Prints the texts of the shared-string table, decoded by the file format's
// rule: each "_xHHHH_" stands for the character HHHH, read from left to
// right ("_x005F_" is the underscore itself).
const char* DecodeSharedStrings =
    "import json, re, sys, zipfile\n"
    "import xml.etree.ElementTree as ET\n"
    "ns = \"{http://schemas.openxmlformats.org/spreadsheetml/2006/main}\"\n"
    "table = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read(\"xl/sharedStrings.xml\"))\n"
    "texts = [\"\".join(t.text or \"\" for t in si.iter(ns + \"t\")) for si in table.iter(ns + "
    "\"si\")]\n"
    "decode = lambda text: re.sub(\"_x([0-9A-Fa-f]{4})_\", lambda m: chr(int(m.group(1), 16)), "
    "text)\n"
    "print(json.dumps([decode(text) for text in texts]))\n";

// Each value sets up one row of `failureEndsTheExportWithOneReport`. `Q_DECLARE_METATYPE` below
// lets `QTest` hold it as column data.
enum class Breakage { DocumentsIsAFile, TextTooLongForACell, ListEmptiedMeanwhile };
} // namespace
Q_DECLARE_METATYPE(Breakage)

class TestSpreadsheetExport : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir tools;
    QString python;
    // Taken when the object is built. `init` restores it, so a row that empties PATH does not
    // affect later tests.
    QByteArray savedPath = qgetenv("PATH");

    QString documents() const { return env.path() + "/Documents"; }
    QString record() const { return tools.filePath("record.txt"); }

    // A stand-in spreadsheet program: notes its arguments, one a line.
    QString writeOpener(const QString& path)
    {
        // Creates the parent folder, since `openerChoice` puts each program in its own subfolder.
        QDir().mkpath(QFileInfo(path).path());
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the opener");
        // Arguments go to `record.part`, which is then moved to the record name. The record
        // therefore appears only when complete, which is what `recordedArguments` waits for.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done "
                                    "> '%1.part' && /bin/mv '%1.part' '%1'\n")
                         .arg(record())
                         .toUtf8());
        // Without the owner execute bit the opener could not be started.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The processes whose parent is this one, ended ones not yet reaped too.
    // The opener is started detached: with this process taking in orphans
    // (initTestCase), it is a child here as soon as the start returns.
    static QSet<qint64> children()
    {
        QSet<qint64> found;
        const QByteArray self = QByteArray::number(qint64(::getpid()));
        // Non-process entries of /proc have no `stat` file and are skipped by the failed `open`.
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // The command name sits in parentheses and may hold spaces or ')'. Splitting after the
            // last ')' leaves the state and then the parent id: "4321 (my prog) S 999 ..." gives
            // fields "S", "999".
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1) == self)
                found.insert(entry.toLongLong());
        }
        return found;
    }

    QStringList recordedArguments()
    {
        // Waits up to ten seconds for the opener's record. A marker text makes the comparison fail
        // with a readable message instead.
        if (!QTest::qWaitFor([&] { return QFile::exists(record()); }, 10000))
            return {QStringLiteral("<opener never ran>")};
        QFile file(record());
        file.open(QIODevice::ReadOnly);
        // `SkipEmptyParts` drops the empty piece after the final newline.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QJsonObject readWorkbook(const QString& path)
    {
        QProcess reader;
        // The workbook path is passed as `sys.argv[1]`. On failure the error output is logged and
        // an empty object is returned, which fails the caller's comparisons.
        reader.start(python, {QStringLiteral("-c"), QLatin1String(DumpWorkbook), path});
        if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
            qWarning() << reader.readAllStandardError();
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    }

    static QJsonArray cell(const char* coordinate, const char* value)
    {
        // openpyxl reports text cells with data type "s", so every expected cell here is text.
        return QJsonArray{QLatin1String(coordinate), QStringLiteral("s"), QString::fromUtf8(value)};
    }

    void checkOneErrorReport(const FakeUiServices& ui, int line)
    {
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes.first().title, QStringLiteral("Application Error"));
        // Exactly one report, whose text names the export location tag and the given line,
        // followed by two carriage returns.
        QVERIFY2(ui.boxes.first().text.contains(QLatin1String(LocationTag::SpreadsheetExport) +
                                                QStringLiteral("at line %1\r\r").arg(line)),
                 qPrintable(ui.boxes.first().text));
    }

private slots:
    void initTestCase()
    {
        // Orphaned descendants are re-parented to this process, so a detached opener shows up in
        // `children()`.
        QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0);
        // Python is looked up here, before any test empties PATH. The candidate must import
        // openpyxl to be chosen.
        for (const QString& candidate :
             {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0) {
                python = candidate;
                break;
            }
        }
        QVERIFY2(!python.isEmpty(), "python3 with openpyxl is needed (scripts/install-deps.sh)");
    }

    void init()
    {
        QDir(documents()).removeRecursively();
        // The "documents folder is a file" row leaves a plain file named Documents, which
        // `removeRecursively` does not remove.
        QFile::remove(documents());
        QFile::remove(record());
        qunsetenv(SpreadsheetOpenerVariable);
        qputenv("PATH", savedPath);
        // An empty setting, together with the cleared variable, leaves only PATH and the desktop
        // default as ways to find an opener.
        SettingsStore().write(QLatin1String(SpreadsheetOpenerSetting), QString());
    }

    void notInstalledShowsTwoBoxes_data()
    {
        QTest::addColumn<bool>("emptyPath");
        QTest::addColumn<QString>("opener");
        QTest::newRow("nothing on an empty PATH, no desktop default") << true << QString();
        QTest::newRow("opener variable names a missing program")
            << false << tools.filePath("no-such-program");
    }
    void notInstalledShowsTwoBoxes()
    {
        QFETCH(bool, emptyPath);
        QFETCH(QString, opener);
        if (emptyPath) {
            qputenv("PATH", "");
            // Even `sh` is not found, confirming that the empty PATH hides every program.
            QVERIFY(QStandardPaths::findExecutable(QStringLiteral("sh")).isEmpty());
        }
        if (!opener.isEmpty())
            qputenv(SpreadsheetOpenerVariable, QFile::encodeName(opener));
        ResultsForm window(Rows{{"a.png", "x"}});

        PushButton13_Click(window.form);

        QCOMPARE(window.ui.boxTexts(), (QStringList{NotInstalledCheck, NotInstalledFeature}));
        for (const FakeUiServices::Box& box : window.ui.boxes) {
            QCOMPARE(box.style, int(StylePlain));
            QCOMPARE(box.title, window.ui.applicationTitle());
        }
        // No pump at all means the export stopped before any work began.
        QCOMPARE(window.ui.pumps, 0);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
        // The Documents folder is never created when no opener exists.
        QVERIFY(!QFileInfo::exists(documents()));
    }

    void sheetContents_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QJsonArray>("cells");
        QTest::addColumn<QJsonObject>("widths");
        // Only result cells lose their equals signs ("a=b==c" becomes "abc", "=1+1" becomes
        // "1+1"). The image name stays a text cell unchanged, an empty image name lets the result
        // take column A, and an empty result leaves B5 empty. Widths are one more than the longest
        // text: 18 characters in the formula-like name give 19, and "Result" gives 7.
        QTest::newRow("equals signs, formulas, empty cells")
            << Rows{{"a.png", "a=b==c"},
                    {"=cmd|' /C calc'!A0", "=1+1"},
                    {"", "only result"},
                    {"b.png", ""}}
            << QJsonArray{cell("A1", "Image File"),
                          cell("B1", "Result"),
                          cell("A2", "a.png"),
                          cell("B2", "abc"),
                          cell("A3", "=cmd|' /C calc'!A0"),
                          cell("B3", "1+1"),
                          cell("A4", "only result"),
                          cell("A5", "b.png")}
            << QJsonObject{{"A", 19}, {"B", 7}};
        // An empty first result leaves out the "Result" title. Column B's width of 9 comes from
        // "line two" (8 characters), the longer line of the multi-line text.
        QTest::newRow("first result empty: one title")
            << Rows{{"a.png", ""}, {"b.png", "日本語\nline two"}}
            << QJsonArray{cell("A1", "Image File"), cell("A2", "a.png"), cell("A3", "b.png"),
                          cell("B3", "日本語\nline two")}
            << QJsonObject{{"A", 11}, {"B", 9}};
    }
    void sheetContents()
    {
        QFETCH(Rows, rows);
        QFETCH(QJsonArray, cells);
        QFETCH(QJsonObject, widths);
        qputenv(SpreadsheetOpenerVariable,
                QFile::encodeName(writeOpener(tools.filePath("open me"))));
        ResultsForm window(rows);
        bool busyWhileExporting = true;
        window.ui.onPump = [&] {
            // Stays true only if the pointer is busy at every pump of the export.
            busyWhileExporting = busyWhileExporting && window.pointer.busy();
        };

        PushButton13_Click(window.form);

        QCOMPARE(window.ui.boxes.size(), 0);
        QVERIFY(window.ui.pumps > 0);
        QVERIFY(busyWhileExporting);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);

        const QStringList files = QDir(documents()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral(
                         "^Quelmora Results \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.xlsx$"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        const QString path = documents() + "/" + files.first();
        // The opener gets the workbook path and nothing else.
        QCOMPARE(recordedArguments(), QStringList{path});

        const QJsonObject sheet = readWorkbook(path);
        QCOMPARE(sheet.value("cells").toArray(), cells);
        const QJsonObject actualWidths = sheet.value("widths").toObject();
        QCOMPARE(actualWidths.keys(), widths.keys());
        for (const QString& column : widths.keys()) {
            // The file format adds a little padding to every width.
            const double width = actualWidths.value(column).toDouble();
            // The stored width may exceed the expected one by less than one, for example 19 to
            // under 20.
            QVERIFY2(width >= widths.value(column).toDouble() &&
                         width < widths.value(column).toDouble() + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(column).arg(width)));
        }
    }

    void openerChoice_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("programName");
        QTest::addColumn<QStringList>("leadingArguments");
        QTest::newRow("variable") << "variable"
                                  << "opener" << QStringList();
        QTest::newRow("setting") << "setting"
                                 << "opener" << QStringList();
        QTest::newRow("soffice on PATH") << "path"
                                         << "soffice" << QStringList{"--calc"};
        QTest::newRow("libreoffice on PATH") << "path"
                                             << "libreoffice" << QStringList{"--calc"};
    }
    void openerChoice()
    {
        QFETCH(QString, how);
        QFETCH(QString, programName);
        QFETCH(QStringList, leadingArguments);
        // Each program sits in `tools/<how>/`. For the PATH rows, PATH becomes that folder alone,
        // so the program is found only by its name there.
        const QString program = writeOpener(tools.filePath(how + "/" + programName));
        if (how == "variable")
            qputenv(SpreadsheetOpenerVariable, QFile::encodeName(program));
        else if (how == "setting")
            SettingsStore().write(QLatin1String(SpreadsheetOpenerSetting), program);
        else
            qputenv("PATH", QFile::encodeName(tools.filePath(how)));
        ResultsForm window(Rows{{"a.png", "x"}});

        PushButton13_Click(window.form);

        QCOMPARE(window.ui.boxes.size(), 0);
        const QStringList files = QDir(documents()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(recordedArguments(),
                 leadingArguments + QStringList{documents() + "/" + files.first()});
    }

    void emptyListDoesNothingVisible()
    {
        qputenv(SpreadsheetOpenerVariable,
                QFile::encodeName(writeOpener(tools.filePath("opener"))));
        // A window with no rows.
        ResultsForm window;
        // Compared after the click: any new child, even one already ended, would show that a
        // program was started.
        const QSet<qint64> before = children();

        PushButton13_Click(window.form);

        QCOMPARE(window.ui.boxes.size(), 0);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
        QVERIFY(!QFileInfo::exists(documents()));
        QCOMPARE(children() - before, QSet<qint64>()); // no program was started
    }

    void failureEndsTheExportWithOneReport_data()
    {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<int>("line");
        QTest::newRow("documents folder is a file") << Breakage::DocumentsIsAFile << 172;
        QTest::newRow("text too long for a cell") << Breakage::TextTooLongForACell << 160;
        QTest::newRow("list emptied meanwhile") << Breakage::ListEmptiedMeanwhile << 152;
    }
    void failureEndsTheExportWithOneReport()
    {
        QFETCH(Breakage, breakage);
        QFETCH(int, line);
        qputenv(SpreadsheetOpenerVariable,
                QFile::encodeName(writeOpener(tools.filePath("opener"))));
        ResultsForm window(Rows{{"a.png", "x"}, {"b.png", "y"}, {"c.png", "z"}});
        switch (breakage) {
        case Breakage::DocumentsIsAFile: {
            // A file takes the Documents name, so the folder cannot be created.
            QFile file(documents());
            QVERIFY(file.open(QIODevice::WriteOnly));
            break;
        }
        case Breakage::TextTooLongForACell:
            // 40000 characters exceed the 32,767 a spreadsheet cell can hold.
            window.results.setCell(2, 2, QString(40000, QLatin1Char('x')));
            break;
        case Breakage::ListEmptiedMeanwhile:
            // Two title pumps, then the first row's pump and its first cell's.
            window.ui.onPump = [&] {
                // The list is cleared during the fourth pump, in the middle of writing the first
                // row.
                if (window.ui.pumps == 4)
                    window.results.clear();
            };
            break;
        }
        const QSet<qint64> before = children();

        PushButton13_Click(window.form);

        checkOneErrorReport(window.ui, line);
        QCOMPARE(window.pointer.pointer(), Pointer::Default);
        // No workbook is left behind; a QDir on the plain file lists nothing.
        QVERIFY(QDir(documents()).entryList(QDir::Files).isEmpty());
        QCOMPARE(children() - before, QSet<qint64>()); // no program was started
    }

    // Texts that look like the file format's escapes, and texts holding a
    // NUL (which a C string would end at), arrive as they were written, in
    // the format's own reading and in openpyxl's.
    void escapeLookalikesArriveUnchanged()
    {
        const QChar nul(0);
        // Lowercase and uppercase escape look-alikes, incomplete ones, a control character and
        // NULs at the start, middle and end.
        const QStringList texts = {"lit _x0041_ end",
                                   "_x005F_",
                                   "_x0041_x0042_",
                                   "a_x00e9_b_X0041_",
                                   "__x004a__x0g1_",
                                   "ctrl \x01 end",
                                   "_x0041",
                                   QStringLiteral("abc") + nul + QStringLiteral("def"),
                                   nul + QStringLiteral("starts with NUL"),
                                   QStringLiteral("_x0041_") + nul + nul};
        QVERIFY(QDir().mkpath(documents()));
        SpreadsheetWorksheet sheet;
        for (int i = 0; i < texts.size(); ++i)
            sheet.setCells(i + 1, 1, texts.at(i));
        // Written directly, without the window, so only the file format's encoding is under test.
        const QString written =
            WriteNewWorkbookFile(sheet, documents(), QDateTime::currentDateTime());

        QProcess reader;
        reader.start(python, {QStringLiteral("-c"), QLatin1String(DecodeSharedStrings), written});
        QVERIFY(reader.waitForFinished(60000) && reader.exitCode() == 0);
        QStringList shared;
        for (const QJsonValue& text :
             QJsonDocument::fromJson(reader.readAllStandardOutput()).array())
            shared << text.toString();
        // Both lists are sorted, because the shared-string table need not keep row order.
        shared.sort();
        QStringList expected = texts;
        expected.sort();
        QCOMPARE(shared, expected);

        const QJsonArray cells = readWorkbook(written).value("cells").toArray();
        // openpyxl must read the literal "_x0041_", not an "A".
        QCOMPARE(cells.first().toArray().at(2).toString(), texts.first());
    }

    void neverReplacesAnExistingWorkbook()
    {
        QVERIFY(QDir().mkpath(documents()));
        // A fixed time makes the workbook name known in advance.
        const QDateTime when(QDate(2026, 12, 16), QTime(23, 5, 12));
        const QString taken = WorkbookFileName(documents(), when);
        QCOMPARE(taken, documents() + "/Quelmora Results 2026-12-16 23-05-12.xlsx");
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone's workbook");
        file.close();
        SpreadsheetWorksheet sheet;
        sheet.setCells(1, 1, QStringLiteral("Image File"));

        const QString written = WriteNewWorkbookFile(sheet, documents(), when);

        // The name is taken, so " (2)" is added before the extension.
        QCOMPARE(written, documents() + "/Quelmora Results 2026-12-16 23-05-12 (2).xlsx");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The existing workbook's bytes are untouched.
        QCOMPARE(file.readAll(), QByteArray("someone's workbook"));
        QCOMPARE(readWorkbook(written).value("cells").toArray(),
                 QJsonArray{cell("A1", "Image File")});
    }
};

QTEST_GUILESS_MAIN(TestSpreadsheetExport)
#include "tst_spreadsheetexport.moc"
