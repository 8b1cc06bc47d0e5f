// SPDX-License-Identifier: Apache-2.0
// The window and a long message box on a screen smaller than the window: the
// offscreen screen at twice the scale.

#include "FakeUiServices.h"
#include "FormLoad.h"
#include "FormScroller.h"
#include "HelpBox.h"
#include "ImageListWidget.h"
#include "LiteralProgressBar.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "QtUiServices.h"
#include "ShownWindow.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

// Each data row of these tests gets its own window from init and loses it in cleanup, so scroll
// positions and focus never carry from one row to the next.
class TestSmallScreen : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir programFolder;
    FakeUiServices ui;
    std::unique_ptr<MainWindow> window;

    // WCAG's contrast ratio of two colours, from 1 to 21.
    static double contrast(const QColor& a, const QColor& b)
    {
        auto luminance = [](const QColor& colour) {
            auto linear = [](double v) {
                // Turns one channel from 0 to 1 into linear light: a straight line near black, a
                // power curve above it, so 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
                   0.0722 * linear(colour.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        // Putting the lighter luminance on top makes the argument order irrelevant, and the 0.05
        // keeps the ratio finite on black: white on black gives 1.05 / 0.05 = 21.
        return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
    }

    // The primary screen's area that windows may use, in logical pixels, so the doubled scale set
    // in main halves it.
    QRect screenArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // What of the window's client area the controls show in: all of it but
    // the scroll bars.
    QRect view() const
    {
        FormScroller& scroller = window->scroller();
        // A visible bar's left or top edge ends the view, so the view runs up to where the bar
        // starts; a hidden bar leaves the window's whole width or height.
        return QRect(0, 0,
                     scroller.verticalBar()->isVisible() ? scroller.verticalBar()->x()
                                                         : window->width(),
                     scroller.horizontalBar()->isVisible() ? scroller.horizontalBar()->y()
                                                           : window->height());
    }

    QRect inWindow(QWidget* control) const
    {
        // Maps the control's origin into window coordinates, the frame view() uses, so the two
        // rectangles can be intersected.
        return QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size());
    }

private slots:
    void initTestCase()
    {
        SetProgramFolder(programFolder.path());
        // Without a screen smaller than the client area in both directions neither bar would be
        // needed and every test below would prove nothing.
        QVERIFY(screenArea().width() < MainWindow::ClientWidth &&
                screenArea().height() < MainWindow::ClientHeight);
    }

    void init() { QVERIFY(ShowLoadedWindow(window, ui, true)); }
    void cleanup() { window.reset(); }

    void everyControlCanBeScrolledIntoView_data()
    {
        QTest::addColumn<QString>("name");
        // One data row per control, so a failure names the control; each name must match an object
        // name for findChild.
        for (const char* name :
             {"PushButton4", "ListView1", "PushButton1", "PushButton3", "PushButton5",
              "PushButton6", "PushButton2", "ListView2", "PushButton7", "PushButton13",
              "PushButton18", "PushButton8", "ProgressBar1"})
            QTest::newRow(name) << name;
    }
    // The window stays on the screen; moving its scroll bars brings each
    // control into view, where a click reaches it.
    void everyControlCanBeScrolledIntoView()
    {
        QFETCH(QString, name);
        QVERIFY2(screenArea().contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
        QWidget* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        QScrollBar* down = window->scroller().verticalBar();
        QScrollBar* across = window->scroller().horizontalBar();
        // Both bars must show, or the scroll loop below would have nothing to move along that
        // axis.
        QVERIFY(down->isVisible() && across->isVisible());

        // As a user would drag them, over their whole range.
        bool seen = false;
        // A 4-pixel step over both ranges, stopping as soon as the control is seen; each vertical
        // position tries every horizontal one.
        for (int y = down->minimum(); !seen && y <= down->maximum(); y += 4) {
            down->setValue(y);
            for (int x = across->minimum(); !seen && x <= across->maximum(); x += 4) {
                across->setValue(x);
                // Wholly, or as much as the view can hold of a control wider than it.
                const QRect shown = view().intersected(inWindow(control));
                // A control 520 wide in a view 400 wide counts as seen with 400 columns showing,
                // while a 27-high button must show all 27 rows.
                seen = shown.width() >= qMin(control->width(), view().width()) &&
                       shown.height() >= qMin(control->height(), view().height());
            }
        }
        QVERIFY2(seen, qPrintable(name));
        const QPoint centre = view().intersected(inWindow(control)).center();
        // childAt may return a child of the control, such as a list's inner viewport, which is why
        // an ancestor also passes.
        QWidget* hit = window->childAt(centre);
        QVERIFY(hit == control || control->isAncestorOf(hit));

        // Scrolled back, every control stands where the layout puts it.
        down->setValue(0);
        across->setValue(0);
        // Geometry is relative to the parent, so these fixed rectangles show that scrolling left
        // the layout itself untouched, from the first button to the progress bar 531 down.
        QCOMPARE(window->PushButton4->geometry(), QRect(8, 8, 520, 27));
        QCOMPARE(window->ProgressBar1->geometry(), QRect(8, 531, 520, 27));
    }

    // The bars' thumbs stand out from their tracks by at least 3:1, as drawn
    // in the window, at rest and under the pointer.
    void thumbsStandOutFromTheirTracks_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("vertical") << true << false;
        QTest::newRow("horizontal") << false << false;
        QTest::newRow("vertical, under the pointer") << true << true;
    }
    void thumbsStandOutFromTheirTracks()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, hovered);
        QScrollBar* bar =
            vertical ? window->scroller().verticalBar() : window->scroller().horizontalBar();
        // A range above zero means the thumb is shorter than the groove, so some bare track exists
        // to sample.
        QVERIFY(bar->isVisible() && bar->maximum() > 0);
        // Value 0 puts the thumb at the start, leaving the groove's far end as track.
        bar->setValue(0);
        QStyleOptionSlider option;
        // The style sizes and places the thumb from range, page step and value, so the option must
        // carry the bar's own figures to match what it draws.
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                         QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarGroove, bar);
        // The track beyond the thumb, at the far end of the groove.
        const QPoint trackPoint = vertical ? QPoint(groove.center().x(), groove.bottom() - 3)
                                           : QPoint(groove.right() - 3, groove.center().y());
        QVERIFY(groove.contains(trackPoint) && !thumb.contains(trackPoint));
        // Moving the pointer onto the thumb before the grab makes the style draw its hovered look.
        if (hovered)
            QTest::mouseMove(bar, thumb.center());
        const QImage shot = bar->grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        // The grab holds device pixels, so at scale 2 the logical point (10, 20) reads the pixel
        // at (20, 40).
        auto at = [&](QPoint point) { return shot.pixelColor(point * scale); };
        const QColor thumbColour = at(thumb.center());
        const QColor trackColour = at(trackPoint);
        QVERIFY2(contrast(thumbColour, trackColour) >= 3.0,
                 qPrintable(QStringLiteral("thumb %1 on track %2: %3:1")
                                .arg(thumbColour.name(), trackColour.name())
                                .arg(contrast(thumbColour, trackColour), 0, 'f', 2)));
    }

    // Tabbing to a control out of view brings it in.
    void tabbingBringsControlsIntoView()
    {
        window->activateWindow();
        window->ListView1->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The button must start out of view, or bringing it into view would prove nothing.
        QVERIFY(!view().intersects(inWindow(window->PushButton18)));
        // At most 12 presses, each sent to whatever holds focus, stopping once the button has it.
        for (int i = 0; i < 12 && QApplication::focusWidget() != window->PushButton18; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window->PushButton18);
        QVERIFY(view().contains(inWindow(window->PushButton18)));
    }

    // The Help box, taller than the screen, scrolls its text and keeps its
    // OK button on the screen; the whole text is still there.
    void longBoxKeepsItsButtonOnTheScreen()
    {
        QtUiServices services(window.get());
        QRect frame, button;
        QString shownText;
        bool scrolls = false;
        // messageBox blocks in the box's own event loop, so a zero timer runs inside that loop and
        // inspects the open box; if no box is found the values stay empty and the null-frame check
        // fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (!QTest::qWaitForWindowExposed(box))
                return;
            frame = box->frameGeometry();
            QAbstractButton* ok = box->buttons().value(0);
            // In global coordinates, like the frame geometry it is checked against.
            button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            auto* area = box->findChild<QScrollArea*>();
            scrolls = area && area->verticalScrollBar()->maximum() > 0;
            shownText = box->text();
            // Accepting closes the box, which lets messageBox return to the checks below.
            box->accept();
        });
        services.messageBox(HelpBoxText(), StylePlain);
        QVERIFY(!frame.isNull());
        QVERIFY2(screenArea().contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(frame.x())
                                                              .arg(frame.y())
                                                              .arg(frame.width())
                                                              .arg(frame.height())));
        QVERIFY(frame.contains(button));
        QVERIFY(scrolls);
        // The shown text must be the whole help text after the services' display conversion, so
        // scrolling did not cut any of it.
        QCOMPARE(shownText, QtUiServices::displayText(HelpBoxText()));
    }
};

int main(int argc, char* argv[])
{
    // Set before QApplication exists, because the scale factor is read when the application
    // starts; this is why the test has its own main.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
