// SPDX-License-Identifier: Apache-2.0
#include "AppConfig.h"
#include "AppError.h"
#include "FakeUiServices.h"
#include "FormLoad.h"
#include "ImageListWidget.h"
#include "LiteralProgressBar.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "QuelmoraVersion.h"
#include "ShownWindow.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

// Registers Pointer with Qt's meta-type system so that QTest::addColumn<Pointer> and QFETCH can
// carry pointer states in the data rows of pointerRules.
Q_DECLARE_METATYPE(Pointer)

namespace
{
// findChild searches only the window's descendants and never the window itself, so the name
// "Form1" is mapped to the window directly; windowAndFonts checks that this is the window's object
// name.
QWidget* control(MainWindow& window, const QString& name)
{
    return name == "Form1" ? &window : window.findChild<QWidget*>(name);
}
} // namespace

// Each test function gets a freshly loaded and shown window from init, and cleanup destroys it, so
// list contents, pointer state and connections made inside a test do not reach the next one.
class TestMainWindow : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    // Set as the program folder once in initTestCase; the temporary directory and its contents are
    // removed when the fixture is destroyed.
    QTemporaryDir programFolder;
    // Stands in for the real dialogs; boxes records each message box the window asks for, with its
    // text, title and style, as helpBox reads them back.
    FakeUiServices ui;
    std::unique_ptr<MainWindow> window;

private slots:
    // Runs once before all test functions. The meta-type registration lets QSignalSpy store the
    // const QMimeData* argument of OLEDragDrop so that imageListDrops can read it back with
    // value<const QMimeData*>().
    void initTestCase()
    {
        SetProgramFolder(programFolder.path());
        qRegisterMetaType<const QMimeData*>();
    }

    void init()
    {
        // Cleared first so that counts such as ui.boxes.size() in helpBox see only the boxes of
        // the current test.
        ui.boxes.clear();
        QVERIFY(ShowLoadedWindow(window, ui, true));
    }
    // Destroying the window also ends the connections that tests make from its lists to lambdas
    // capturing their local variables by reference.
    void cleanup() { window.reset(); }

    // Every control where the layout puts it (twips / 15), with its caption
    // or tooltip.
    void layout_data()
    {
        // Geometry is in pixels; for example a width of 7800 twips divided by 15 gives 520. The
        // text column is compared with a button's caption, the progress bar's text, or otherwise
        // the widget's tooltip.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        const QString tooltip1 = "Drag and drop files here. Double-click item to remove it. "
                                 "Move | line to right and out of window to reveal full names.";
        const QString tooltip2 = "Move | line to right and out of window to reveal full names.";
        // Positions are exact; PushButton3 is expected one pixel higher than PushButton1 beside
        // it.
        QTest::newRow("PushButton4") << "PushButton4" << QRect(8, 8, 520, 27) << "Help";
        QTest::newRow("ListView1") << "ListView1" << QRect(8, 42, 520, 154) << tooltip1;
        QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(8, 531, 520, 27) << "Progress Bar";
        QTest::newRow("PushButton1")
            << "PushButton1" << QRect(8, 202, 256, 27) << "Add Image File(s)";
        QTest::newRow("PushButton3")
            << "PushButton3" << QRect(272, 201, 256, 27) << "Add All File(s) In Folder";
        QTest::newRow("PushButton2") << "PushButton2" << QRect(8, 270, 520, 27) << "Start Scanning";
        QTest::newRow("PushButton5") << "PushButton5" << QRect(8, 236, 256, 27) << "Clear List";
        QTest::newRow("PushButton6")
            << "PushButton6" << QRect(272, 236, 256, 27) << "Load Sample/Example Files";
        QTest::newRow("ListView2") << "ListView2" << QRect(8, 303, 520, 154) << tooltip2;
        QTest::newRow("PushButton7")
            << "PushButton7" << QRect(8, 463, 256, 27) << "Save Results As Text";
        QTest::newRow("PushButton13")
            << "PushButton13" << QRect(272, 463, 256, 27) << "Send Results To Excel";
        QTest::newRow("PushButton8") << "PushButton8" << QRect(272, 497, 256, 27) << "Clear List";
        QTest::newRow("PushButton18")
            << "PushButton18" << QRect(8, 497, 256, 27) << "Copy Results To Clipboard";
    }
    // Each control must be a direct child of the window at exactly the listed geometry.
    // qobject_cast picks which text the third column is compared with: buttons first, then the
    // progress bar, and all other controls (the two lists) by tooltip.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QWidget* widget = control(*window, name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->parentWidget(), window.get());
        QCOMPARE(widget->geometry(), geometry);
        QVERIFY(widget->isVisible());
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), text);
            // Buttons carry no tooltip of their own; only the lists have one.
            QVERIFY(button->toolTip().isEmpty());
            // The caption fits on the button in its own font.
            QVERIFY(button->fontMetrics().horizontalAdvance(text) < geometry.width() - 16);
        } else if (auto* bar = qobject_cast<LiteralProgressBar*>(widget)) {
            QCOMPARE(bar->text(), text);
        } else {
            QCOMPARE(widget->toolTip(), text);
        }
    }

    // The lists' tooltips show over their empty area and over a cell
    // without text; a cell with text shows that text instead.
    void listTooltips_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("overItem");
        // Only ListView2 gets an "over item" row, because its second column stays empty, whereas
        // ListView1's single column always holds the entry's text.
        QTest::newRow("ListView1 empty area") << "ListView1" << false;
        QTest::newRow("ListView2 empty area") << "ListView2" << false;
        QTest::newRow("ListView2 empty cell") << "ListView2" << true;
    }
    void listTooltips()
    {
        QFETCH(QString, name);
        QFETCH(bool, overItem);
        auto* list = window->findChild<QTreeWidget*>(name);
        // One row in each list, so that the bottom of each viewport is clear of rows and ListView2
        // has a row whose "Result" cell is empty.
        window->context().ListView1.append("/a.png");
        window->context().ListView2.appendRow("a.png");
        // The row's empty "Result" cell.
        const QPoint at = overItem
                              ? QPoint(list->columnWidth(0) + 20,
                                       list->visualItemRect(list->topLevelItem(0)).center().y())
                              : list->viewport()->rect().bottomLeft() + QPoint(5, -5);
        // Makes sure the chosen point really is, or is not, over a row, so the row tests what its
        // name says.
        QCOMPARE(list->itemAt(at) != nullptr, overItem);
        // The help event goes straight to the viewport, where item views handle tooltip requests;
        // QTRY_VERIFY keeps processing events until the tooltip appears or the timeout ends.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), list->toolTip());
        // Hidden again so that the next data row starts without a visible tooltip.
        QToolTip::hideText();
    }

    void windowAndFonts()
    {
        QCOMPARE(window->objectName(), QString("Form1"));
        // Size, minimum and maximum are all equal, so the window cannot be resized; the flags also
        // leave out the maximize button.
        QCOMPARE(window->size(), QSize(536, 564));
        QCOMPARE(window->minimumSize(), QSize(536, 564));
        QCOMPARE(window->maximumSize(), QSize(536, 564));
        const Qt::WindowFlags flags = window->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->windowTitle(), QString("Quelmora"));

        // QFontInfo reports the font that was actually matched, so the family and bold checks fail
        // if Liberation Sans is not resolved on the machine; the point size is read from the
        // requested font.
        const auto checkFont = [](QWidget* widget, double points) {
            const QFontInfo info(widget->font());
            QCOMPARE(info.family(), QString("Liberation Sans"));
            QVERIFY(info.bold());
            QCOMPARE(widget->font().pointSizeF(), points);
        };
        checkFont(window.get(), 9);
        checkFont(window->ListView1, 9);
        checkFont(window->ListView2, 9);
        checkFont(window->ProgressBar1, 9);
        for (QPushButton* button : window->findChildren<QPushButton*>())
            checkFont(button, 11.25);
        // Ten buttons, the same ten that layout_data lists, so the 11.25 point check above has
        // covered all of them.
        QCOMPARE(window->findChildren<QPushButton*>().size(), 10);

        // The cast gives the braced list one element type, since ListView1 is declared as an
        // ImageListWidget.
        for (QTreeWidget* list :
             {static_cast<QTreeWidget*>(window->ListView1), window->ListView2}) {
            QVERIFY(!list->rootIsDecorated());
            QVERIFY(!list->isHeaderHidden());
        }

        // Centred on the screen; it is placed before the frame is known, so
        // the frame's width may shift it a little.
        const QRect screen = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        // Half the extra size of the frame plus one pixel. For example, a 546 by 594 frame gives
        // max(10, 30) / 2 + 1 = 16 pixels of allowed offset.
        const int slack = qMax(frame.width() - 536, frame.height() - 564) / 2 + 1;
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= slack);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= slack);
    }

    // The expected order does not follow the screen: PushButton4, the Help button at the top,
    // comes after PushButton2.
    void tabOrder()
    {
        const QStringList expected = {"ListView1",   "PushButton1",  "PushButton3", "PushButton2",
                                      "PushButton4", "PushButton5",  "PushButton6", "ListView2",
                                      "PushButton7", "PushButton13", "PushButton8", "PushButton18"};
        QStringList order;
        QWidget* widget = window->ListView1;
        // Follows the focus chain from ListView1 until it comes back round to it. Only direct
        // children of the window that accept Tab focus are recorded, so viewports, headers and
        // scroll bars inside the lists drop out.
        do {
            if (widget->parentWidget() == window.get() && widget->focusPolicy() & Qt::TabFocus)
                order << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != window->ListView1);
        QCOMPARE(order, expected);
        // The progress bar is not in the chain at all, rather than merely being skipped by Tab.
        QCOMPARE(window->ProgressBar1->focusPolicy(), Qt::NoFocus);
    }

    // Moves of the real pointer over each area, from a known pointer state.
    void pointerRules_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<Pointer>("before");
        QTest::addColumn<Pointer>("after");
        // Default, Custom and Hourglass play the parts of arrow, hand and busy; a busy pointer is
        // never changed by a move.
        const Pointer arrow = Pointer::Default, hand = Pointer::Custom, busy = Pointer::Hourglass;
        for (const char* button : {"PushButton4", "PushButton2", "PushButton18"}) {
            QTest::addRow("%s from arrow", button) << button << arrow << hand;
            QTest::addRow("%s while busy", button) << button << busy << busy;
        }
        // "free area" is the window's own surface outside every control.
        for (const char* area : {"ListView1", "ListView2", "ListView2 header", "free area"}) {
            QTest::addRow("%s from hand", area) << area << hand << arrow;
            QTest::addRow("%s while busy", area) << area << busy << busy;
        }
        // Moving over the progress bar leaves whatever pointer was already set.
        QTest::newRow("status line has no rule") << "ProgressBar1" << hand << hand;
    }
    void pointerRules()
    {
        QFETCH(QString, where);
        QFETCH(Pointer, before);
        QFETCH(Pointer, after);
        QWidget* target = window.get();
        // In window coordinates. x = 3 lies left of every control, which start at x = 8, so the
        // point hits the window itself.
        QPoint at(3, 300); // left margin, beside the lists and buttons
        if (where == "ListView1")
            target = window->ListView1->viewport();
        else if (where == "ListView2")
            target = window->ListView2->viewport();
        else if (where == "ListView2 header")
            target = window->ListView2->header()->viewport();
        else if (where != "free area")
            target = control(*window, where);
        // Any named control, list viewport or header viewport is entered at its centre instead.
        if (target != window.get())
            at = target->rect().center();
        // Makes sure the point really hits the target, or no child at all for the free area, so
        // the move is delivered where the row says.
        QVERIFY(window->childAt(target->mapTo(window.get(), at)) ==
                (target == window.get() ? nullptr : target));

        // Start from outside the window, so the move below is a real move.
        QCursor::setPos(window->frameGeometry().topLeft() - QPoint(20, 20));
        // Delivers the events from moving away before the starting pointer is set, so they cannot
        // change it afterwards.
        QCoreApplication::processEvents();
        window->pointer().setPointer(before);
        QTest::mouseMove(target, at);
        QCOMPARE(window->context().pointer.pointer(), after);
        const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::WaitCursor, Qt::PointingHandCursor};
        // Maps the expected state to a shape: Default gives index 0 (arrow), Hourglass 1 (wait)
        // and Custom 2 (pointing hand).
        const int index = after == Pointer::Default ? 0 : after == Pointer::Hourglass ? 1 : 2;
        QCOMPARE(window->cursor().shape(), shapes[index]);
        // Children show the window's pointer.
        QCOMPARE(target->cursor().shape(), shapes[index]);
    }

    // The busy state is the hourglass; it ends with the arrow.
    void busyState()
    {
        // While busy, moves over a button and a list leave the hourglass; once the arrow is back,
        // moving over PushButton1 gives the hand, a button the pointerRules table does not list.
        PointerState& pointer = window->context().pointer;
        QVERIFY(!pointer.busy());
        pointer.setPointer(Pointer::Hourglass);
        QVERIFY(pointer.busy());
        QCOMPARE(window->cursor().shape(), Qt::WaitCursor);
        QTest::mouseMove(window->PushButton1);
        QTest::mouseMove(window->ListView1->viewport());
        QVERIFY(pointer.busy());
        pointer.setPointer(Pointer::Default);
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseMove(window->PushButton1);
        QCOMPARE(pointer.pointer(), Pointer::Custom);
    }

    // Help works also while busy; its caption is the application title.
    void helpBox_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("idle") << false;
        QTest::newRow("busy") << true;
    }
    void helpBox()
    {
        QFETCH(bool, busy);
        // The busy row sets the hourglass before the click, and the box must still appear exactly
        // once.
        if (busy)
            window->pointer().setPointer(Pointer::Hourglass);
        QTest::mouseClick(window->PushButton4, Qt::LeftButton);
        QCOMPARE(ui.boxes.size(), 1);
        // Compared exactly, including the mix of "\r\r" and "\r\n\r\n" separators and the text
        // from AppConfig and QUELMORA_VERSION.
        QCOMPARE(ui.boxes[0].text,
                 QString("This software currently works with PNG, GIF, BMP and JPG formats. Files "
                         "in other formats should be converted to one of these three formats "
                         "first.\r\rIf the software does not produce results, you may need to "
                         "download and install the latest .NET Framework found at: ") +
                     AppConfig::RuntimeDownloadPage +
                     "\r\n\r\nPlease note that filenames should be standard abc123 characters. "
                     "Arabic or accented characters (for example) do not work with this software "
                     "so you may need to rename files to 1.png 2.png 3.png etc.\r\rQuestions? "
                     "Please contact Team Drovanik at " +
                     AppConfig::ContactPage + "\r\n\r\nVersion " + QUELMORA_VERSION);
        QCOMPARE(ui.boxes[0].title, QString("Quelmora"));
        // Style 0 asks for a plain box with only an OK button, as tst_qtuiservices' messageBox
        // rows show.
        QCOMPARE(ui.boxes[0].style, 0);
    }

    void statusLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("shown");
        // Text goes through unchanged, so codes such as %p, %v, %m and %% are shown as written.
        // The bar shows the value without its fraction: 42.5 appears as 42, not rounded up to 43.
        QTest::newRow("percent codes stay literal") << "Processing: 100%p.png" << 42.5 << 42;
        QTest::newRow("%v %m %%") << "a%v b%m c%% d%" << 100.0 << 100;
        // Values outside 0 to 100 are clamped on the widget: 137 shows as 100 and -3 as 0.
        QTest::newRow("above 100 fills the bar") << "Progress Bar" << 137.0 << 100;
        QTest::newRow("below 0 empties it") << "" << -3.0 << 0;
    }
    // The status line keeps the exact text and double value it was given, while the widget shows
    // the clamped integer.
    void statusLine()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, shown);
        StatusLine& status = window->context().ProgressBar1;
        status.setText(text);
        status.setValue(value);
        QCOMPARE(status.text(), text);
        QCOMPARE(window->ProgressBar1->text(), text);
        QCOMPARE(status.value(), value);
        QCOMPARE(window->ProgressBar1->value(), shown);
        QVERIFY(window->ProgressBar1->isTextVisible());
    }

    // A text wider than the bar loses the middle of the file name, not its
    // start or its end; the status line still holds the whole text.
    void statusLineLongText()
    {
        // Three copies of the phrase make the text far wider than the 520-pixel bar, while keeping
        // a known start and end.
        const QString name =
            QString("a photograph of the whiteboard after the meeting ").repeated(3) + "12.jpg";
        const QString text = "Processing: " + name + ", Please wait.. 57";
        window->context().ProgressBar1.setText(text);
        const QString shown = window->ProgressBar1->shownText();
        QVERIFY2(shown.startsWith("Processing: a photo"), qPrintable(shown));
        QVERIFY2(shown.endsWith("12.jpg, Please wait.. 57"), qPrintable(shown));
        // U+2026 is the single-character ellipsis that stands in for the dropped middle.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(window->ProgressBar1->fontMetrics().horizontalAdvance(shown) <
                window->ProgressBar1->width());
        QCOMPARE(window->context().ProgressBar1.text(), text);

        // A later short text is shown whole, so shortening is worked out again on each setText
        // rather than kept from the earlier text.
        window->context().ProgressBar1.setText("Processing: 01-clean.png");
        QCOMPARE(window->ProgressBar1->shownText(), QString("Processing: 01-clean.png"));
    }

    // Rows arrive unticked with a check box the user can tick, by mouse or key.
    void resultsCheckBoxes()
    {
        ResultsView& results = window->context().ListView2;
        // Rows and columns are counted from 1 here: columnTitle(2) is the second of the two
        // columns, and checked(1) is the first row.
        QCOMPARE(results.columnCount(), 2);
        QCOMPARE(results.columnTitle(2), QString("Result"));
        for (const char* name : {"a.png", "b.png"}) {
            const int row = results.appendRow(name);
            results.setCell(row, 2, "text");
        }
        QCOMPARE(results.rowCount(), 2);
        QTreeWidgetItem* first = window->ListView2->topLevelItem(0);
        QVERIFY(first->flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(first->checkState(0), Qt::Unchecked);
        QVERIFY(!results.checked(1) && !results.checked(2));

        // Asks the current style where it draws the check box inside the first row, so the click
        // hits the box under any style.
        QStyleOptionViewItem option;
        option.initFrom(window->ListView2);
        option.rect = window->ListView2->visualItemRect(first);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = window->ListView2->style()->subElementRect(
            QStyle::SE_ItemViewItemCheckIndicator, &option, window->ListView2);
        QTest::mouseClick(window->ListView2->viewport(), Qt::LeftButton, {}, box.center());
        QVERIFY(results.checked(1));

        // Space on the current row toggles its check box; here that is row 2, which becomes
        // checked.
        window->ListView2->setCurrentItem(window->ListView2->topLevelItem(1));
        QTest::keyClick(window->ListView2, Qt::Key_Space);
        QVERIFY(results.checked(2));
        // Ticking leaves both cell texts as they were.
        QCOMPARE(results.cell(2, 1), QString("b.png"));
        QCOMPARE(results.cell(2, 2), QString("text"));
    }

    void viewsOutOfRange()
    {
        ResultsView& results = window->context().ListView2;
        ImageListView& images = window->context().ListView1;
        results.appendRow("a.png");
        images.append("a.png");
        // With one row of two columns and one image entry, each access is just outside: row 2 or
        // 0, column 3 or 0, entry 2 or 0 or 3.
        const QList<std::function<void()>> outside = {
            [&] { results.cell(2, 1); },         [&] { results.cell(1, 3); },
            [&] { results.setCell(1, 0, "x"); }, [&] { results.checked(0); },
            [&] { results.columnTitle(3); },     [&] { images.text(2); },
            [&] { images.remove(0); },           [&] { images.setText(3, "x"); },
        };
        // Each access must throw AppError with SubscriptOutOfRange; returning normally fails the
        // test.
        for (const auto& access : outside) {
            try {
                access();
                QFAIL("no error for a position outside the list");
            } catch (const AppError& e) {
                QCOMPARE(e.number(), ErrorNumber::SubscriptOutOfRange);
            }
        }
    }

    void imageListEntries()
    {
        ImageListView& images = window->context().ListView1;
        // Duplicates are kept: "/a.png" twice gives a count of 4.
        for (const char* path : {"/a.png", "/b.png", "/a.png", "/c.png"})
            images.append(path);
        QCOMPARE(images.count(), 4);
        // With nothing selected, selected() is 0. setSelected(3) makes the widget's
        // topLevelItem(2) current, which shows the change from 1-based positions to 0-based ones.
        QCOMPARE(images.selected(), 0);
        images.setSelected(3);
        QCOMPARE(images.selected(), 3);
        QCOMPARE(window->ListView1->currentItem(), window->ListView1->topLevelItem(2));
        // Removing entry 2 ("/b.png") moves the second "/a.png" into position 2.
        images.remove(2);
        QCOMPARE(images.text(2), QString("/a.png"));
        images.setText(1, "/d.png");
        QCOMPARE(window->ListView1->topLevelItem(0)->text(0), QString("/d.png"));
        QCOMPARE(window->ListView1->topLevelItem(0)->columnCount(), 1);
        images.clear();
        QCOMPARE(images.count(), 0);
        QCOMPARE(window->ListView1->columnCount(), 1); // the column stays
    }

    // The image list's events reach the handlers with what they carry.
    void imageListMouseAndKeys()
    {
        ImageListView& images = window->context().ListView1;
        for (const char* path : {"/a.png", "/b.png", "/c.png"})
            images.append(path);
        ImageListWidget* list = window->ListView1;
        QSignalSpy down(list, &ImageListWidget::MouseDown);
        QSignalSpy up(list, &ImageListWidget::MouseUp);
        QSignalSpy keys(list, &ImageListWidget::KeyDown);
        QSignalSpy doubleClicks(list, &ImageListWidget::DblClick);
        int selectedAtClick = -1;
        int clicked = -1;
        // Records the selection inside the handler, showing that the clicked entry is already
        // selected when ItemClick is emitted.
        connect(list, &ImageListWidget::ItemClick, this, [&](int position) {
            clicked = position;
            selectedAtClick = images.selected();
        });
        Pointer pointerAtMove = Pointer::Custom;
        QList<int> moveArgs;
        connect(list, &ImageListWidget::MouseMove, this, [&](int b, int s, int x, int y) {
            pointerAtMove = window->context().pointer.pointer();
            moveArgs = {b, s, x, y};
        });

        const QPoint second = list->visualItemRect(list->topLevelItem(1)).center();
        // Press on the second entry with Shift held: MouseDown reports 1 for the left button, 1
        // for Shift and the point in viewport coordinates, and ItemClick gives position 2.
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, second);
        QCOMPARE(down.size(), 1);
        QCOMPARE(down[0], QVariantList({1, 1, second.x(), second.y()}));
        QCOMPARE(clicked, 2);
        QCOMPARE(selectedAtClick, 2);

        // The pointer rule is applied before the move reaches the handlers.
        window->pointer().setPointer(Pointer::Custom);
        const QPoint third = list->visualItemRect(list->topLevelItem(2)).center();
        // A hand-made move with no triggering button but the left button held, so MouseMove
        // reports 1 for the held button and 0 for no modifiers.
        QMouseEvent move(QEvent::MouseMove, third, list->viewport()->mapToGlobal(third),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QCOMPARE(pointerAtMove, Pointer::Default);
        QCOMPARE(moveArgs, QList<int>({1, 0, third.x(), third.y()}));

        // Releasing the right button is reported as 2 in MouseUp's first argument.
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, third);
        QCOMPARE(up.size(), 1);
        QCOMPARE(up[0].at(0).toInt(), 2);

        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(doubleClicks.size(), 1);

        QTest::keyClick(list, Qt::Key_Delete);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        // Ctrl arrives as a key of its own before the A.
        QCOMPARE(keys.size(), 3);
        // The expected key numbers are 46 for Delete, 17 for Ctrl and 65 for A; the second number
        // is 2 while Ctrl is held and 0 otherwise.
        QCOMPARE(keys[0], QVariantList({46, 0}));
        QCOMPARE(keys[1], QVariantList({17, 2}));
        QCOMPARE(keys[2], QVariantList({65, 2}));
    }

    // A handler may refuse a drag; an accepted one ends in a drop with the same data.
    void imageListDrops_data()
    {
        QTest::addColumn<bool>("withFiles");
        QTest::newRow("file list") << true;
        QTest::newRow("plain text") << false;
    }
    void imageListDrops()
    {
        QFETCH(bool, withFiles);
        ImageListWidget* list = window->ListView1;
        QVERIFY(list->viewport()->acceptDrops());
        // Sets the effect to DropNone for data without URLs; otherwise it is left as it came,
        // which accepts the drag.
        connect(list, &ImageListWidget::OLEDragOver, this, [](const QMimeData* data, int* effect) {
            if (!data->hasUrls())
                *effect = ImageListWidget::DropNone;
        });
        QSignalSpy drops(list, &ImageListWidget::OLEDragDrop);
        QMimeData data;
        if (withFiles)
            data.setUrls({QUrl::fromLocalFile("/tmp/a b.png")});
        else
            data.setText("/tmp/a.png");

        const QPoint at = list->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        // Enter and move must both be refused for plain text, even though that text looks like a
        // path.
        QCOMPARE(enter.isAccepted(), withFiles);
        QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &over);
        QCOMPARE(over.isAccepted(), withFiles);
        // A refused drag never gets a drop event, so the plain-text row ends here.
        if (!withFiles)
            return;
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);
        QVERIFY(drop.isAccepted());
        // Copy and move are both offered, and the drop is done as a copy.
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCOMPARE(drops.size(), 1);
        // The spy holds the same QMimeData pointer that was sent, not a copy.
        QCOMPARE(drops[0].at(0).value<const QMimeData*>(), &data);
        // The window hands the drop to the image list, which appends the path as dropped.
        QCOMPARE(window->context().ListView1.count(), 1);
        // The space in the local path is kept as is, not percent-encoded as in the URL.
        QCOMPARE(window->context().ListView1.text(1), QString("/tmp/a b.png"));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs each private slot; the moc
// include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
