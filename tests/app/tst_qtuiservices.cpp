// SPDX-License-Identifier: Apache-2.0
#include "QtUiServices.h"
#include "TestEnvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// Lets QMessageBox::Icon be used as a QTest data column.
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace
{
// Runs the action on the modal dialog as soon as it is up, like a user would.
void whenModal(std::function<void(QWidget*)> action)
{
    // The call under test blocks in the dialog's own event loop, so a timer polling every 10 ms is
    // what reaches the dialog from inside that loop. The timer stops and deletes itself once it
    // finds a modal widget, so the action runs once.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start(10);
}

// Creates an empty file, or truncates an existing one; the file is closed when the QFile goes out
// of scope.
bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}
} // namespace

// owner is declared before ui, so it exists when ui receives its address and is destroyed after
// ui.
class TestQtUiServices : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QWidget owner;
    QtUiServices ui{&owner};
    QTemporaryDir folder;

private slots:
    // The owner is shown and exposed before any dialog opens, so each dialog has a visible parent;
    // the application title set here is the caption used when no title is passed.
    void initTestCase()
    {
        owner.setWindowTitle("Form1");
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        ui.setApplicationTitle("Quelmora");
    }

    void messageBox_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        // Style 0 is a plain OK box, 48 adds the warning icon, and 4 gives Yes and No; Escape on a
        // Yes/No box answers No.
        QTest::newRow("plain") << 0 << QMessageBox::NoIcon << "OK" << int(AnswerOk);
        QTest::newRow("warning") << 48 << QMessageBox::Warning << "OK" << int(AnswerOk);
        QTest::newRow("yes") << 4 << QMessageBox::NoIcon << "Yes" << int(AnswerYes);
        QTest::newRow("no") << 4 << QMessageBox::NoIcon << "No" << int(AnswerNo);
        QTest::newRow("escape means no") << 4 << QMessageBox::NoIcon << "Escape" << int(AnswerNo);
    }
    void messageBox()
    {
        QFETCH(int, style);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, press);
        QFETCH(int, answer);
        QString seenTitle, seenText;
        QStringList seenButtons;
        Qt::TextFormat seenFormat = Qt::AutoText;
        QMessageBox::Icon seenIcon = QMessageBox::Critical;
        QWidget* seenParent = nullptr;
        QString seenCopy;
        // The lambda runs while ui.messageBox is blocked; the captured values are only compared
        // after it returns.
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            // Cleared first, so that seenCopy holds only what Ctrl+C put on the clipboard.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            seenCopy = QGuiApplication::clipboard()->text();
            seenTitle = box->windowTitle();
            seenText = box->text();
            seenFormat = box->textFormat();
            seenIcon = box->icon();
            seenParent = box->parentWidget();
            for (QAbstractButton* button : box->buttons())
                seenButtons << button->text().remove('&');
            if (press == "Escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(press == "Yes"  ? QMessageBox::Yes
                            : press == "No" ? QMessageBox::No
                                            : QMessageBox::Ok)
                    ->click();
        });
        // Both "\r\n" and a lone "\r" become "\n", and the tags stay as literal text because the
        // box uses plain text. An empty title falls back to the application title.
        const int got = ui.messageBox("Line one\r\nLine two\rthree <b>four</b>", style,
                                      style == 48 ? "Application Error" : QString());
        QCOMPARE(got, answer);
        QCOMPARE(seenTitle, style == 48 ? QString("Application Error") : QString("Quelmora"));
        QCOMPARE(seenText, QString("Line one\nLine two\nthree <b>four</b>"));
        QCOMPARE(seenFormat, Qt::PlainText);
        QCOMPARE(seenIcon, icon);
        QCOMPARE(seenParent, &owner);
        // Sorted because the order of the buttons depends on the platform's style.
        seenButtons.sort();
        QCOMPARE(seenButtons, style == 4 ? QStringList({"No", "Yes"}) : QStringList({"OK"}));
        // Ctrl+C copies the box as the Windows message box does.
        const QString rule = "---------------------------\n";
        // Rule, title, rule, text, rule, then each button followed by three spaces, then a closing
        // rule.
        QCOMPARE(seenCopy, rule + seenTitle + "\n" + rule +
                               "Line one\nLine two\nthree <b>four</b>\n" + rule +
                               (style == 4 ? "Yes   No   \n" : "OK   \n") + rule);
    }

    // A box with a short text is still wide enough for a window manager to
    // show its whole title beside the frame's icon and buttons.
    void shortBoxKeepsItsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("application title") << QString();
        QTest::newRow("error report") << "Application Error";
    }
    void shortBoxKeepsItsTitle()
    {
        QFETCH(QString, title);
        int width = 0, needed = 0;
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
            font.setBold(true);
            const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            // The bold title text plus four title-bar heights for the frame's icon and buttons;
            // for example, 80 pixels of title with a 20-pixel bar needs 160.
            needed = QFontMetrics(font).horizontalAdvance(box->windowTitle()) + 4 * bar;
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        // Style 48 is used whenever a title is given, matching the error report.
        ui.messageBox("Done.", title.isEmpty() ? 0 : 48, title);
        QVERIFY2(width >= needed, qPrintable(QString("%1 < %2").arg(width).arg(needed)));
    }

    void inputBox_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("result");
        QTest::newRow("typed") << true << "png";
        // Cancelling returns an empty string, even though the dialog's text was set to "png"
        // first.
        QTest::newRow("cancelled") << false << "";
    }
    void inputBox()
    {
        QFETCH(bool, accept);
        QFETCH(QString, result);
        QString seenDefault, seenTitle, seenLabel;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            seenDefault = dialog->textValue();
            seenTitle = dialog->windowTitle();
            seenLabel = dialog->labelText();
            dialog->setTextValue("png");
            accept ? dialog->accept() : dialog->reject();
        });
        // "*" is the text shown at first, and the "\r\n" in the prompt becomes "\n" in the label.
        QCOMPARE(ui.inputBox("Extension?\r\n(* for all)", "*"), result);
        QCOMPARE(seenDefault, QString("*"));
        QCOMPARE(seenTitle, QString("Quelmora"));
        QCOMPARE(seenLabel, QString("Extension?\n(* for all)"));
    }

    // The save dialog takes the name as typed: no extension added, no
    // question about an existing file.
    void saveDialog()
    {
        // The existing file has no extension, so getting this exact path back shows that ".txt" is
        // not appended even with the text filter.
        const QString existing = folder.path() + "/results";
        QVERIFY(touch(existing));
        QFileDialog::Options options;
        bool askedToOverwrite = false;
        // Started only just before the dialog is accepted; if an overwrite question appears as a
        // modal box, it answers Yes and records that it was asked.
        QTimer overwriteWatch;
        connect(&overwriteWatch, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                askedToOverwrite = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        QString seenTitle, seenSuffix;
        QStringList seenFilters;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            options = dialog->options();
            seenTitle = dialog->windowTitle();
            seenSuffix = dialog->defaultSuffix();
            seenFilters = dialog->nameFilters();
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            dialog->selectFile(existing);
            // An overwrite question would be a box of its own: answer it, but note it.
            overwriteWatch.start(10);
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        FileDialogRequest request;
        request.title = "Save Results As Text";
        // The ";;" separator splits this into two name filters, as seenFilters checks.
        request.qtFilter = "Text Files (*.txt);;All Files (*.*)";
        request.initialName = "results.txt";
        QCOMPARE(ui.saveFileDialog(request), existing);
        overwriteWatch.stop();
        QVERIFY(!askedToOverwrite);
        QVERIFY(options & QFileDialog::DontConfirmOverwrite);
        QCOMPARE(seenTitle, request.title);
        QVERIFY(seenSuffix.isEmpty());
        QCOMPARE(seenFilters, QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
        // No dialog is left open once the call has returned.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void openDialog_data()
    {
        QTest::addColumn<bool>("multiSelect");
        QTest::newRow("one file") << false;
        QTest::newRow("several files") << true;
    }
    void openDialog()
    {
        QFETCH(bool, multiSelect);
        QVERIFY(touch(folder.path() + "/a.png") && touch(folder.path() + "/b b.png"));
        QAbstractItemView::SelectionMode picking = QAbstractItemView::NoSelection;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // These child names come from Qt's own widget-based file dialog.
            auto* list = dialog->findChild<QAbstractItemView*>("listView");
            QVERIFY(list);
            picking = list->selectionMode();
            dialog->setDirectory(folder.path());
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            // Several names are given quoted and separated by spaces; "b b.png" checks that a
            // space inside a name survives.
            name->setText(multiSelect ? "\"a.png\" \"b b.png\"" : "b b.png");
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        FileDialogRequest request;
        request.title = "Add File(s)";
        request.qtFilter = "All Pictures (*.bmp *.jpg *.gif *.png)";
        request.multiSelect = multiSelect;
        const QStringList chosen = ui.openFileDialog(request);
        // Extended selection when several files may be picked, single selection otherwise.
        QCOMPARE(picking, multiSelect ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
        QCOMPARE(chosen, multiSelect
                             ? QStringList({folder.path() + "/a.png", folder.path() + "/b b.png"})
                             : QStringList({folder.path() + "/b b.png"}));
    }

    void cancelledDialogs()
    {
        // Each cancelled dialog, including one opened from a default request, returns an empty
        // result.
        whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(ui.openFileDialog({}).isEmpty());
        whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(ui.saveFileDialog({}).isEmpty());
        whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        QVERIFY(ui.browseForFolder("Pick", folder.path()).isEmpty());
    }

    // The remembered folder is where the browser starts; accepting it as
    // shown returns it.
    void folderBrowser()
    {
        QVERIFY(QDir(folder.path()).mkpath("sub/deeper"));
        const QString start = folder.path() + "/sub";
        QString shown;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // The browser must open in the folder it was given, not in its parent, and in
            // Directory mode.
            shown = dialog->directory().absolutePath();
            mode = dialog->fileMode();
            static_cast<QDialog*>(dialog)->accept(); // as the OK button does
        });
        // Accepting without changing anything returns the starting folder unchanged.
        QCOMPARE(ui.browseForFolder("Select a folder", start), start);
        QCOMPARE(shown, start);
        QCOMPARE(mode, QFileDialog::Directory);
    }

    void clipboard()
    {
        // The text, with its tab and CRLF, must come back exactly, and both calls report success.
        QVERIFY(ui.setClipboardText("a.png\tabc\r\n"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("a.png\tabc\r\n"));
        QVERIFY(ui.clearClipboard());
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    }

    void randomDrawInRange()
    {
        // Five draws, each required to lie in [0, 1).
        for (int i = 0; i < 5; ++i) {
            const double draw = ui.randomDraw();
            QVERIFY(draw >= 0.0 && draw < 1.0);
        }
    }
};

QTEST_MAIN(TestQtUiServices)
#include "tst_qtuiservices.moc"
