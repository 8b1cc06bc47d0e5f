// SPDX-License-Identifier: Apache-2.0
// The two lists of the real window under real mouse events: what a drag
// does to the image list's order, selection and scroll position, and what a
// row shows of a long text.

#include "FakeUiServices.h"
#include "Fixtures.h"
#include "FormLoad.h"
#include "ImageListWidget.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "ShownWindow.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

class TestListWidgets : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir programFolder;
    FakeUiServices ui;
    std::unique_ptr<MainWindow> window;

    QStringList imageTexts() const
    {
        QStringList texts;
        for (int i = 1; i <= window->context().ListView1.count(); ++i)
            texts << window->context().ListView1.text(i);
        return texts;
    }

    // A pointer event on the list's item area as the pointer device gives
    // it: the pointer stands where the event says.
    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
    {
        QWidget* viewport = window->ListView1->viewport();
        const QPoint global = viewport->mapToGlobal(at);
        QCursor::setPos(global);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    QPoint rowCentre(int position) const
    {
        return window->ListView1->visualItemRect(window->ListView1->topLevelItem(position - 1))
            .center();
    }

private slots:
    void initTestCase() { SetProgramFolder(programFolder.path()); }

    void init() { QVERIFY(ShowLoadedWindow(window, ui)); }
    void cleanup() { window.reset(); }

    // Dragging /n/05 up over /n/04, which stands in the list's top row, with
    // the pointer between the two screen rows where the move scrolls: the two
    // texts change places and nothing scrolls, however long the pointer
    // stays there.
    void dragMoveOnlyExchanges()
    {
        ImageListWidget* list = window->ListView1;
        QStringList texts;
        for (int i = 1; i <= 20; ++i)
            texts << QString("/n/%1").arg(i, 2, 10, QChar('0'));
        for (const QString& text : texts)
            window->context().ListView1.append(text);
        list->scrollToItem(list->topLevelItem(3), QAbstractItemView::PositionAtTop);
        const int scrolled = list->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QCOMPARE(list->itemAt(rowCentre(4)), list->topLevelItem(3));
        QVERIFY(rowCentre(4).y() < 12); // at the top edge, where a view scrolls by itself

        // Row 4 at screen row 320, row 5 just below: neither scrolls.
        const int shift = 320 - list->viewport()->mapToGlobal(rowCentre(4)).y();
        window->move(window->pos() + QPoint(0, shift));
        QTRY_COMPARE(list->viewport()->mapToGlobal(rowCentre(4)).y(), 320);

        mouse(QEvent::MouseButtonPress, rowCentre(5), Qt::LeftButton);
        QCOMPARE(window->context().ListView1.selected(), 5);
        const QPoint top(rowCentre(4).x(), 2);
        for (int step = 0; step < 6; ++step) {
            mouse(QEvent::MouseMove, top + QPoint(step % 2, 0), Qt::LeftButton);
            QTest::qWait(60);
        }
        mouse(QEvent::MouseButtonRelease, top, Qt::NoButton);
        QTest::qWait(100);

        texts.swapItemsAt(3, 4);
        QCOMPARE(imageTexts(), texts);
        QCOMPARE(window->context().ListView1.selected(), 4);
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    }

    // With the button held, the pointer is over an entry only inside the
    // list's item area: below the last row in view, up in the header or
    // beside the list there is none, so nothing moves or scrolls, although
    // the view has rows out of sight there. A row in view still swaps.
    void dragTargetsOnlyInView_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("swapsWith"); // 0: none
        QTest::newRow("11 px below") << 5 << "below 11" << 0;
        QTest::newRow("66 px below") << 5 << "below 66" << 0;
        QTest::newRow("header") << 8 << "header" << 0;
        QTest::newRow("above the header") << 8 << "above" << 0;
        QTest::newRow("left of the list") << 6 << "left" << 0;
        QTest::newRow("right of the list") << 6 << "right" << 0;
        QTest::newRow("row in view") << 5 << "row 6" << 6;
    }
    void dragTargetsOnlyInView()
    {
        QFETCH(int, pressed);
        QFETCH(QString, where);
        QFETCH(int, swapsWith);
        ImageListWidget* list = window->ListView1;
        QStringList texts;
        for (int i = 1; i <= 20; ++i)
            texts << QString("/e/%1").arg(i, 2, 10, QChar('0'));
        for (const QString& text : texts)
            window->context().ListView1.append(text);
        // Rows out of sight above and below, the scroll bar laid out.
        QTest::qWait(0);
        list->scrollToItem(list->topLevelItem(4), QAbstractItemView::PositionAtTop);
        QTest::qWait(0);
        QWidget* viewport = list->viewport();
        QVERIFY(!viewport->rect().contains(rowCentre(4)));
        QVERIFY(!viewport->rect().contains(rowCentre(20)));
        const int scrolled = list->verticalScrollBar()->value();
        // Row 6 at screen row 330, where a swap scrolls nothing.
        const int shift = 330 - viewport->mapToGlobal(rowCentre(6)).y();
        window->move(window->pos() + QPoint(0, shift));
        QTRY_COMPARE(viewport->mapToGlobal(rowCentre(6)).y(), 330);
        const int x = rowCentre(pressed).x();
        const QHash<QString, QPoint> points{
            {"below 11", {x, viewport->height() + 11}},
            {"below 66", {x, viewport->height() + 66}},
            {"header", {x, -list->header()->height() / 2}},
            {"above", {x, -list->header()->height() - 20}},
            {"left", {-10, rowCentre(7).y()}},
            {"right", {viewport->width() + 10, rowCentre(7).y()}},
            {"row 6", rowCentre(6)},
        };
        QVERIFY(points.contains(where));

        mouse(QEvent::MouseButtonPress, rowCentre(pressed), Qt::LeftButton);
        QCOMPARE(window->context().ListView1.selected(), pressed);
        for (int step = 0; step < 4; ++step) {
            mouse(QEvent::MouseMove, points.value(where) + QPoint(0, step % 2), Qt::LeftButton);
            QTest::qWait(20);
        }
        mouse(QEvent::MouseButtonRelease, points.value(where), Qt::NoButton);

        if (swapsWith)
            texts.swapItemsAt(pressed - 1, swapsWith - 1);
        QCOMPARE(imageTexts(), texts);
        QCOMPARE(window->context().ListView1.selected(), swapsWith ? swapsWith : pressed);
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    }

    // With no entry taken (none clicked yet), pressing below the entries and
    // moving over them with the button held selects nothing, so Delete has
    // nothing to remove; a plain click still selects.
    void heldButtonDoesNotSelect()
    {
        for (const char* path : {"/a.png", "/b.png", "/c.png"})
            window->context().ListView1.append(path);
        QWidget* viewport = window->ListView1->viewport();
        const QPoint below(rowCentre(1).x(), viewport->height() - 5);
        QVERIFY(window->ListView1->itemAt(below) == nullptr);

        mouse(QEvent::MouseButtonPress, below, Qt::LeftButton);
        mouse(QEvent::MouseMove, rowCentre(3), Qt::LeftButton);
        mouse(QEvent::MouseMove, rowCentre(2), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, rowCentre(2), Qt::NoButton);
        QCOMPARE(window->context().ListView1.selected(), 0);
        QTest::keyClick(window->ListView1, Qt::Key_Delete);
        QCOMPARE(imageTexts(), QStringList({"/a.png", "/b.png", "/c.png"}));

        mouse(QEvent::MouseButtonPress, rowCentre(3), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, rowCentre(3), Qt::NoButton);
        QCOMPARE(window->context().ListView1.selected(), 3);
        QTest::keyClick(window->ListView1, Qt::Key_Delete);
        QCOMPARE(imageTexts(), QStringList({"/a.png", "/b.png"}));
    }

    // Arrow keys still bring the entry they move to into view.
    void keysScrollToTheCurrentEntry()
    {
        for (int i = 1; i <= 30; ++i)
            window->context().ListView1.append(QString("/k/%1.png").arg(i));
        ImageListWidget* list = window->ListView1;
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        for (int i = 1; i < 30; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(window->context().ListView1.selected(), 30);
        QVERIFY(list->viewport()->rect().contains(rowCentre(30)));
    }

    // Under a dark palette the lists' headers are dark all along, also
    // beyond their last column; the window itself stays white.
    void headersFollowADarkPalette_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ListView1") << "ListView1";
        QTest::newRow("ListView2") << "ListView2";
    }
    void headersFollowADarkPalette()
    {
        QFETCH(QString, name);
        const QPalette before = QApplication::palette();
        QPalette dark;
        for (const auto role :
             {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase,
              QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            dark.setColor(role, QColor(45, 45, 45));
        for (const auto role :
             {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::BrightText})
            dark.setColor(role, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        window.reset();
        init();
        const QImage shot = window->grab().toImage();
        QApplication::setPalette(before);

        auto* list = window->findChild<QTreeWidget*>(name);
        QHeaderView* header = list->header();
        const int end = header->sectionViewportPosition(header->count() - 1) +
                        header->sectionSize(header->count() - 1);
        QVERIFY(end + 10 < header->width()); // an empty part to look at
        const QPoint empty =
            header->mapTo(window.get(), QPoint((end + header->width()) / 2, header->height() / 2));
        QVERIFY2(shot.pixelColor(empty).lightness() < 128,
                 qPrintable(shot.pixelColor(empty).name()));
        QCOMPARE(shot.pixelColor(2, 2), QColor(Qt::white));
    }

    // A long path keeps its file name in view (the middle gives way), and
    // every cell shows its whole text as its tooltip.
    void longTextsShowTheirEnds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        QTest::newRow("ListView1") << "ListView1" << 0;
        QTest::newRow("ListView2 file") << "ListView2" << 0;
        QTest::newRow("ListView2 result") << "ListView2" << 1;
    }
    void longTextsShowTheirEnds()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        const QString path = "/tmp/photos/scans of the year/" + QString(120, 'x') + "/IMG_0042.png";
        const QString result = "Unable to decode (Hint: " + QString(200, 'y') + " end)";
        window->context().ListView1.append(path);
        const int row = window->context().ListView2.appendRow(path);
        window->context().ListView2.setCell(row, 2, result);

        auto* list = window->findChild<QTreeWidget*>(name);
        QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
        QTreeWidgetItem* item = list->topLevelItem(0);
        const QString whole = item->text(column);
        QVERIFY(list->fontMetrics().horizontalAdvance(whole) > list->columnWidth(column));
        QRect cell = list->visualItemRect(item);
        cell.setLeft(list->header()->sectionViewportPosition(column));
        cell.setWidth(list->columnWidth(column));
        const QPoint at = cell.center();
        QCOMPARE(list->indexAt(at).column(), column);
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // Lines broken to fit the screen, nothing left out.
        QCOMPARE(QToolTip::text().remove('\n'), whole);
        QToolTip::hideText();
    }

    // The tooltip of a scanned row names the image's full path, which the
    // row shows as a file name alone when the image decoded; the cells stay.
    void rowToolTipsNameTheImage_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("tip"); // %1: the image's full path
        QTest::newRow("decoded, name") << "plain.webp" << 0 << "%1";
        QTest::newRow("decoded, text")
            << "plain.webp" << 1 << "http://www.quelmora.example/fixtures?plain=1 \n\nFile: %1";
        QTest::newRow("missing, path") << "" << 0 << "%1";
    }
    void rowToolTipsNameTheImage()
    {
        QFETCH(QString, image);
        QFETCH(int, column);
        QFETCH(QString, tip);
        QTemporaryDir folder;
        const QString path = folder.filePath("scans of May/code.webp");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (!image.isEmpty())
            QVERIFY(QFile::copy(FixturePath(image), path));
        window->context().ListView1.append(path);
        ui.boxes.clear();
        window->PushButton2->click();
        QCOMPARE(ui.boxes.size(), 1);

        QTreeWidget* list = window->ListView2;
        QTreeWidgetItem* item = list->topLevelItem(0);
        QVERIFY(item);
        QCOMPARE(item->text(0), image.isEmpty() ? path : QStringLiteral("code.webp"));
        QRect cell = list->visualItemRect(item);
        cell.setLeft(list->header()->sectionViewportPosition(column));
        cell.setWidth(list->columnWidth(column));
        const QPoint at = cell.center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip.arg(path));
        QToolTip::hideText();
    }

    // A tooltip of a 4,000-byte path stays on the screen: its lines are
    // broken, also inside a long name without a place to break, and nothing
    // of the text is lost.
    void longToolTipsFitTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QString path;
        while (path.size() < 4000)
            path += "/" + QString(250, QChar(int('a' + path.size() % 26)));
        QTest::newRow("4,000-byte path") << path.left(4000);
        QTest::newRow("one long name") << "/" + QString(3999, 'n');
        QTest::newRow("looks like markup") << "<b>" + QString(3000, 'm') + "</b>";
    }
    void longToolTipsFitTheScreen()
    {
        QFETCH(QString, text);
        window->context().ListView1.append(text);
        ImageListWidget* list = window->ListView1;
        const QPoint at = rowCentre(1);
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QWidget* tip = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = widget;
        }
        QVERIFY(tip);
        const QRect screen = list->screen()->availableGeometry();
        QVERIFY2(screen.contains(tip->frameGeometry().topLeft()) &&
                     tip->frameGeometry().right() <= screen.right(),
                 qPrintable(QString("tip %1,%2 %3 wide on a screen %4 wide")
                                .arg(tip->x())
                                .arg(tip->y())
                                .arg(tip->width())
                                .arg(screen.width())));
        QTextDocument shown;
        if (Qt::mightBeRichText(QToolTip::text()))
            shown.setHtml(QToolTip::text());
        else
            shown.setPlainText(QToolTip::text());
        QCOMPARE(shown.toPlainText().remove('\n').remove(QChar::LineSeparator), text);
        QToolTip::hideText();
    }
};

QTEST_MAIN(TestListWidgets)
#include "tst_listwidgets.moc"
