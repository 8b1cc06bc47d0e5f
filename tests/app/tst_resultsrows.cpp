// SPDX-License-Identifier: Apache-2.0
// The results list of the real window while it is busy: rows reach the tree
// in batches, yet every row reads and writes at once through the list.

#include "FakeUiServices.h"
#include "FormLoad.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "ShownWindow.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

class TestResultsRows : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir programFolder;
    FakeUiServices ui;
    std::unique_ptr<MainWindow> window;

private slots:
    void initTestCase() { SetProgramFolder(programFolder.path()); }
    void init() { QVERIFY(ShowLoadedWindow(window, ui)); }
    void cleanup() { window.reset(); }

    // A tree told of each row on its own lays the whole list out again for
    // each: while busy the rows come in a few batches, and all of them as
    // soon as the window is idle again.
    void busyRowsArriveInBatches()
    {
        ResultsView& results = window->context().ListView2;
        QSignalSpy inserted(window->ListView2->model(), &QAbstractItemModel::rowsInserted);
        window->pointer().setPointer(Pointer::Hourglass);
        for (int i = 1; i <= 100; ++i)
            results.setCell(results.appendRow(QStringLiteral("%1.png").arg(i)), 2,
                            QStringLiteral("text %1").arg(i));
        // Not one: a loaded machine may pass the batch interval in the loop.
        QVERIFY2(inserted.size() < 10, qPrintable(QString::number(inserted.size())));
        QCOMPARE(results.rowCount(), 100);
        QCOMPARE(results.cell(100, 1), QStringLiteral("100.png"));
        QCOMPARE(results.cell(100, 2), QStringLiteral("text 100"));
        QVERIFY(!results.checked(100));

        window->pointer().setPointer(Pointer::Default);
        QCOMPARE(window->ListView2->topLevelItemCount(), 100);
        QCOMPARE(window->ListView2->topLevelItem(99)->text(1), QStringLiteral("text 100"));
        QCOMPARE(window->ListView2->topLevelItem(99)->checkState(0), Qt::Unchecked);
    }

    // Rows held back are shown by the event loop within the interval, and
    // clearing the list drops them with the others.
    void heldRowsShowOrClear()
    {
        ResultsView& results = window->context().ListView2;
        window->pointer().setPointer(Pointer::Hourglass);
        results.appendRow(QStringLiteral("first.png"));
        results.appendRow(QStringLiteral("second.png"));
        QTRY_COMPARE(window->ListView2->topLevelItemCount(), 2);

        results.appendRow(QStringLiteral("third.png"));
        results.clear();
        QCOMPARE(results.rowCount(), 0);
        QTest::qWait(TreeResultsList::ShowEveryMs + 100);
        QCOMPARE(window->ListView2->topLevelItemCount(), 0);
        window->pointer().setPointer(Pointer::Default);
        QCOMPARE(window->ListView2->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(TestResultsRows)
#include "tst_resultsrows.moc"
