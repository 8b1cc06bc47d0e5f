// SPDX-License-Identifier: Apache-2.0
// "Add Image File(s)" and "Save Results As Text" on the real window with its
// real file dialogs: names typed into the dialog's name box and Return, as a
// user does.

#include "FormLoad.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace
{
bool touch(const QString& path)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly);
}
} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir programFolder;
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    // Texts of the boxes that came up instead of the dialog closing.
    QStringList strayBoxes;

    // Presses button and, once its file dialog is up, lets the user act on
    // it. Whatever else comes up is noted and closed, and a dialog that does
    // not close by itself is cancelled, so a refusal shows as a failure.
    void useDialog(QPushButton* button, std::function<void(QFileDialog*)> act,
                   int patienceMs = 1500)
    {
        strayBoxes.clear();
        bool acted = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                strayBoxes << box->text();
                box->reject();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                if (!acted) {
                    acted = true;
                    // Not from inside this poll, which must stay free to
                    // close what the action may bring up.
                    QTimer::singleShot(0, dialog, [dialog, act] { act(dialog); });
                    QTimer::singleShot(patienceMs, dialog, [dialog] { dialog->reject(); });
                }
            }
        });
        poll.start(10);
        button->click();
        poll.stop();
        QVERIFY(acted);
    }

    static void typeAndEnter(QFileDialog* dialog, const QString& text)
    {
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, text);
        QTest::keyClick(name, Qt::Key_Return);
    }

    // The dialog's list or detail view, whichever it shows.
    static QAbstractItemView* shownView(QFileDialog* dialog)
    {
        auto* view = dialog->findChild<QAbstractItemView*>("listView");
        if (view && !view->isVisible())
            view = dialog->findChild<QAbstractItemView*>("treeView");
        return view;
    }
    static QModelIndex rowOf(const QAbstractItemView* view, const QString& name)
    {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    }

    QStringList imageTexts() const
    {
        QStringList texts;
        for (int i = 1; i <= window->context().ListView1.count(); ++i)
            texts << window->context().ListView1.text(i);
        return texts;
    }

private slots:
    void initTestCase() { SetProgramFolder(programFolder.path()); }

    void init()
    {
        window = std::make_unique<MainWindow>(); // real dialogs
        FormLoadSteps steps = window->formLoadSteps();
        RunFormLoad(steps);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    // Typed names, as the dialog's folder sees them; files that do not exist
    // are added all the same, and files from two folders each with its own.
    void addTypedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected"); // below the test folder
        QTest::newRow("one missing name") << "gone.png" << QStringList{"Pics/gone.png"};
        QTest::newRow("two missing names")
            << "\"gone 1.png\" \"gone2.png\"" << QStringList{"Pics/gone 1.png", "Pics/gone2.png"};
        QTest::newRow("existing and missing")
            << "\"a.png\" \"gone.png\"" << QStringList{"Pics/a.png", "Pics/gone.png"};
        QTest::newRow("two folders")
            << "\"%1/Pics/a.png\" \"%1/Other/b.png\"" << QStringList{"Pics/a.png", "Other/b.png"};
        QTest::newRow("two folders, one missing")
            << "\"%1/Other/b.png\" \"%1/Pics/deeper/gone.png\" \"%1/Pics/a.png\""
            << QStringList{"Other/b.png", "Pics/deeper/gone.png", "Pics/a.png"};
    }
    void addTypedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QVERIFY(touch(folder.filePath("Pics/a.png")) && touch(folder.filePath("Other/b.png")));
        QVERIFY(QDir().mkpath(folder.filePath("Pics/deeper")));
        useDialog(window->PushButton1, [&](QFileDialog* dialog) {
            dialog->setDirectory(folder.filePath("Pics"));
            typeAndEnter(dialog, typed.contains("%1") ? typed.arg(folder.path()) : typed);
        });
        QCOMPARE(strayBoxes, QStringList());
        QStringList paths;
        for (const QString& name : expected)
            paths << folder.filePath(name);
        QCOMPARE(imageTexts(), paths);
    }

    // Several files picked in the dialog's list, as with Ctrl held.
    void addPickedFiles()
    {
        QVERIFY(touch(folder.filePath("Pics/a.png")) && touch(folder.filePath("Pics/b.png")));
        useDialog(window->PushButton1, [&](QFileDialog* dialog) {
            dialog->setDirectory(folder.filePath("Pics"));
            auto* view = dialog->findChild<QAbstractItemView*>("listView");
            QVERIFY(view);
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
            QTRY_VERIFY(rowOf(view, "a.png").isValid() && rowOf(view, "b.png").isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(rowOf(view, "a.png")).center());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualRect(rowOf(view, "b.png")).center());
            QCOMPARE(view->selectionModel()->selectedRows().size(), 2);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        });
        QCOMPARE(strayBoxes, QStringList());
        QCOMPARE(imageTexts(),
                 QStringList({folder.filePath("Pics/a.png"), folder.filePath("Pics/b.png")}));
    }

    // All of 3,000 files picked in the list (Ctrl+A) reach the handler, whose
    // own limit decides: the names take more room in the name box than a
    // line edit holds by default.
    void addThousandsOfPickedFiles_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("tooMany");
        QTest::newRow("30,000 characters and more") << "w" << true;
        QTest::newRow("27,000 characters") << "" << false;
    }
    void addThousandsOfPickedFiles()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, tooMany);
        const QString pics = folder.filePath(prefix.isEmpty() ? "Plain" : "Prefixed");
        QStringList expected;
        for (int i = 1; i <= 3000; ++i) {
            expected << pics + QString("/%1%2.png").arg(prefix).arg(i, 4, 10, QChar('0'));
            QVERIFY(touch(expected.last()));
        }
        // The handler's limit counts the folder once and each name with a NUL.
        const int length = pics.size() + 3000 * (prefix.size() + 9);
        QCOMPARE(length > 30000, tooMany);

        useDialog(
            window->PushButton1,
            [&](QFileDialog* dialog) {
                dialog->setDirectory(pics);
                QAbstractItemView* view = shownView(dialog);
                QVERIFY(view && view->isVisible());
                // All listed, and sorted as the user sees them.
                const auto shown = [view](int row) {
                    return view->model()->index(row, 0, view->rootIndex()).data().toString();
                };
                QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()), 3000, 20000);
                QTRY_COMPARE(shown(0) + " " + shown(2999),
                             QFileInfo(expected.first()).fileName() + " " +
                                 QFileInfo(expected.last()).fileName());
                view->setFocus();
                QTRY_VERIFY(view->hasFocus()); // so the dialog writes the names into its name box
                QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
                QCOMPARE(view->selectionModel()->selectedRows().size(), 3000);
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
            },
            30000);
        if (tooMany) {
            QCOMPARE(strayBoxes.size(), 1);
            QVERIFY(strayBoxes.first().startsWith("You've selected too many files to add."));
            QCOMPARE(imageTexts(), QStringList());
        } else {
            QCOMPARE(strayBoxes, QStringList());
            QCOMPARE(imageTexts(), expected);
        }
    }

    // A folder typed and entered with Return, then files picked with real
    // clicks: the first only closes the name box's completion list, and Open
    // takes the file picked with Ctrl after it.
    void openAfterEnteringAFolder()
    {
        for (const char* name : {"a.png", "b.png", "c.png"})
            QVERIFY(touch(folder.filePath("Pics/sub/") + name));
        useDialog(window->PushButton1, [&](QFileDialog* dialog) {
            dialog->setDirectory(folder.filePath("Pics"));
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            // Through the window, as the window system delivers them, so that
            // an open popup takes them first.
            QWindow* system = dialog->windowHandle();
            QVERIFY(name && system);
            name->setFocus();
            QTRY_VERIFY(name->hasFocus());
            for (const QChar c : folder.filePath("Pics/sub"))
                QTest::keyClick(system, c.toLatin1());
            QTRY_VERIFY(QApplication::activePopupWidget()); // the completion list
            QTest::keyClick(system, Qt::Key_Return);
            QTRY_COMPARE(dialog->directory().path(), folder.filePath("Pics/sub"));

            QAbstractItemView* view = shownView(dialog);
            QVERIFY(view);
            QTRY_VERIFY(rowOf(view, "a.png").isValid() && rowOf(view, "c.png").isValid());
            const auto click = [&](const QString& file, Qt::KeyboardModifiers keys) {
                const QRect row = view->visualRect(rowOf(view, file));
                QTest::mouseClick(system, Qt::LeftButton, keys,
                                  view->viewport()->mapTo(dialog, row.center()));
            };
            QVERIFY(QApplication::activePopupWidget());
            click("a.png", {});
            QTRY_VERIFY(!QApplication::activePopupWidget());
            click("c.png", Qt::ControlModifier);
            auto* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            QTRY_VERIFY(open->isEnabled());
            QTest::mouseClick(system, Qt::LeftButton, {},
                              open->mapTo(dialog, open->rect().center()));
        });
        QCOMPARE(strayBoxes, QStringList());
        QCOMPARE(imageTexts(), QStringList{folder.filePath("Pics/sub/c.png")});
    }

    // After several files were added, the save dialog proposes what the
    // shared dialog shows of its last name: the folder, never a name with
    // NUL characters in it.
    void saveProposesTheShownName()
    {
        QVERIFY(touch(folder.filePath("Pics/a.png")) && touch(folder.filePath("Pics/b.png")));
        useDialog(window->PushButton1, [&](QFileDialog* dialog) {
            dialog->setDirectory(folder.filePath("Pics"));
            typeAndEnter(dialog, "\"a.png\" \"b.png\"");
        });
        QCOMPARE(imageTexts().size(), 2);
        QVERIFY(window->CommonDialog1.FileName.contains(QChar(0)));

        QStringList proposed;
        useDialog(window->PushButton7, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Save List"));
            proposed = dialog->selectedFiles();
            dialog->reject();
        });
        QCOMPARE(proposed, QStringList{folder.filePath("Pics")});
        QCOMPARE(strayBoxes, QStringList());
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
