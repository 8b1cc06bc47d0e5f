// SPDX-License-Identifier: Apache-2.0
#include "MainWindow.h"

#include "AccessibleNames.h"
#include "AppConfig.h"
#include "ApplySkin.h"
#include "CursorFile.h"
#include "FormScroller.h"
#include "FrameMargins.h"
#include "HelpBox.h"
#include "ImageListWidget.h"
#include "LiteralProgressBar.h"
#include "PointerRules.h"
#include "QtUiServices.h"
#include "WholeTextToolTips.h"
#include "imagelist/AddFilesButton.h"
#include "imagelist/FolderButton.h"
#include "imagelist/SampleImages.h"
#include "results/ResultsButtons.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <cstdlib>

namespace
{
// Every font the window and its controls set comes from this one family.
const QString FontFamily = QStringLiteral("Arial");

QFont boldFont(double points)
{
    QFont font(FontFamily);
    // setPointSizeF keeps fractional sizes such as the buttons' 11.25 points, which a whole-number
    // point size would lose.
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// Places a control by its layout position and size in twips.
void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(PixelsFromTwips(left), PixelsFromTwips(top), PixelsFromTwips(width),
                         PixelsFromTwips(height));
}

QPushButton* button(QWidget* window, const char* name, const QString& caption)
{
    // The window is the parent, so the button is deleted with it and is one of the window's own
    // children, which is what FormScroller moves.
    auto* control = new QPushButton(caption, window);
    control->setObjectName(QLatin1String(name));
    control->setFont(boldFont(11.25));
    return control;
}

void setUpList(QTreeWidget* list, const char* name, const QString& tooltip)
{
    list->setObjectName(QLatin1String(name));
    list->setFont(boldFont(9));
    list->setToolTip(tooltip);
    list->setRootIsDecorated(false);
    list->setHeaderHidden(false);
    list->setUniformRowHeights(true);
    // One entry at a time is selected, and a click anywhere in a row selects the whole row.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place, so entries change only through the program.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSortingEnabled(false);
    // Columns are added at start-up; until then the list has none.
    list->setColumnCount(0);
    // Widths are what the start-up sets; the user drags them wider.
    list->header()->setStretchLastSection(false);
    KeepDesktopWindowColour(*list);
    // Without tracking, the viewport gets moves only while a button is held; ListView1 runs its
    // pointer rule from those moves.
    list->viewport()->setMouseTracking(true);
    // A long path keeps its file name in view, and a cell's tooltip shows
    // its whole text.
    list->setTextElideMode(Qt::ElideMiddle);
    // The delegate is parented to the list, so it is deleted with it, and it replaces the list's
    // default delegate.
    list->setItemDelegate(new WholeTextToolTips(list));
}
} // namespace

// m_ownUi is made only when no services are passed in, and m_ui then refers to it; C++ initialises
// members in declaration order, so m_ownUi must stay declared before m_ui, and every member
// m_context refers to must stay declared before m_context.
MainWindow::MainWindow(UiServices* ui)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      PushButton4(button(this, "PushButton4", QStringLiteral("Help"))),
      ListView1(new ImageListWidget(this)), ProgressBar1(new LiteralProgressBar(this)),
      PushButton1(button(this, "PushButton1", QStringLiteral("Add Image File(s)"))),
      PushButton3(button(this, "PushButton3", QStringLiteral("Add All File(s) In Folder"))),
      PushButton2(button(this, "PushButton2", QStringLiteral("Start Scanning"))),
      PushButton5(button(this, "PushButton5", QStringLiteral("Clear List"))),
      PushButton6(button(this, "PushButton6", QStringLiteral("Load Sample/Example Files"))),
      ListView2(new QTreeWidget(this)),
      PushButton7(button(this, "PushButton7", QStringLiteral("Save Results As Text"))),
      PushButton13(button(this, "PushButton13", QStringLiteral("Send Results To Excel"))),
      PushButton8(button(this, "PushButton8", QStringLiteral("Clear List"))),
      PushButton18(button(this, "PushButton18", QStringLiteral("Copy Results To Clipboard"))),
      m_ownUi(ui ? nullptr : std::make_unique<QtUiServices>(this)), m_ui(ui ? *ui : *m_ownUi),
      m_imageList(*ListView1), m_results(*ListView2), m_imageListColumns(*ListView1),
      m_resultsColumns(*ListView2), m_status(*ProgressBar1),
      m_pointer(*this), m_context{m_ui,     m_settings, m_imageList,  m_results,
                                  m_status, m_pointer,  CommonDialog1},
      m_listControl(*ListView1)
{
    setObjectName(QStringLiteral("Form1"));
    // The window cannot be resized; this same size is the design size handed to FormScroller
    // below, which shrinks the window only where the screen is too small.
    setFixedSize(ClientWidth, ClientHeight);
    setFont(boldFont(9));
    SetWhiteBackground(*this);
    // The controls exist from the initialiser list; here they get their geometry, fonts and list
    // settings before they are named, put in tab order and watched.
    createControls();
    NameForScreenReaders({this, PushButton4, ListView1, PushButton1, PushButton3, PushButton5,
                          PushButton6, PushButton2, ListView2, PushButton7, PushButton13,
                          PushButton8, PushButton18, ProgressBar1});
    arrangeTabOrder();
    watchPointerMoves();
    connectHandlers();
    // Created once the controls have their design positions; centreOnScreen later calls fitInto on
    // it, so it must exist before that call.
    m_scroller = new FormScroller(*this, QSize(ClientWidth, ClientHeight));
    // The results list is given the pointer's busy test, and the pointer's idle callback calls
    // showHeldRows, so these two lambdas work as a pair around the busy state.
    m_results.holdRowsWhile([this] { return m_pointer.busy(); });
    m_pointer.whenIdle([this] { m_results.showHeldRows(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls()
{
    // Full-width controls are 7800 wide at left 120; the half-width ones are 3840 wide at 120 or
    // 4080, which leaves 120 between the columns (120 + 3840 = 3960, and the next starts at 4080).
    place(PushButton4, 120, 120, 7800, 405);

    setUpList(ListView1, "ListView1",
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                             "line to right and out of window to reveal full names."));
    place(ListView1, 120, 630, 7800, 2310);

    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // This also becomes the bar's accessible description, because LiteralProgressBar::setText sets
    // both.
    ProgressBar1->setText(QStringLiteral("Progress Bar"));
    // The status line sits last, ending at 7965 + 405 = 8370 twips.
    place(ProgressBar1, 120, 7965, 7800, 405);

    place(PushButton1, 120, 3030, 3840, 405);
    place(PushButton3, 4080, 3015, 3840, 405);
    place(PushButton2, 120, 4050, 7800, 405);
    place(PushButton5, 120, 3540, 3840, 405);
    place(PushButton6, 4080, 3540, 3840, 405);

    setUpList(ListView2, "ListView2",
              QStringLiteral("Move | line to right and out of window to reveal full names."));
    place(ListView2, 120, 4545, 7800, 2310);

    place(PushButton7, 120, 6945, 3840, 405);
    place(PushButton13, 4080, 6945, 3840, 405);
    place(PushButton8, 4080, 7455, 3840, 405);
    place(PushButton18, 120, 7455, 3840, 405);
}

void MainWindow::arrangeTabOrder()
{
    // The status line takes no focus, so its place in the order is skipped.
    const QList<QWidget*> order = {ListView1,   PushButton1,  PushButton3, PushButton2,
                                   PushButton4, PushButton5,  PushButton6, ListView2,
                                   PushButton7, PushButton13, PushButton8, PushButton18};
    // Chains each control to the next: twelve controls give eleven calls, from ListView1 down to
    // PushButton18.
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
    // Focus starts on the image list; set before the window is shown, it takes effect when the
    // window is activated.
    ListView1->setFocus();
}

void MainWindow::watchPointerMoves()
{
    m_pointerRules = new PointerRules(*this, m_pointer);
    for (QPushButton* control : {PushButton4, PushButton1, PushButton3, PushButton2, PushButton5,
                                 PushButton6, PushButton7, PushButton13, PushButton8, PushButton18})
        m_pointerRules->watch(*control, PointerArea::Button);
    // The image list applies the rule itself, as the first action of its own move.
    ListView1->setPointerRule([this] { ApplyPointerRule(m_pointer, PointerArea::List); });
    // ListView1's own viewport is not watched here, since ImageListWidget::mouseMoveEvent applies
    // the rule before its signal reaches the handlers; its header, and the viewport and header of
    // ListView2, are watched instead.
    m_pointerRules->watch(*ListView1->header()->viewport(), PointerArea::List);
    m_pointerRules->watch(*ListView2->viewport(), PointerArea::List);
    m_pointerRules->watch(*ListView2->header()->viewport(), PointerArea::List);
}

// Each event goes to the handler of the subsystem that owns it.
void MainWindow::connectHandlers()
{
    // form refers to the member m_context, and each connection uses this as its context, so the
    // connection is dropped when the window is destroyed and the reference never outlives it.
    FormContext& form = m_context;
    connect(PushButton4, &QPushButton::clicked, this, [&form] { PushButton4_Click(form); });
    connect(PushButton1, &QPushButton::clicked, this, [&form] { PushButton1_Click(form); });
    connect(PushButton3, &QPushButton::clicked, this, [&form] { PushButton3_Click(form); });
    // Clearing the list also takes m_drag, the drag state the image-list handlers share, as do the
    // key, double-click and mouse handlers below.
    connect(PushButton5, &QPushButton::clicked, this,
            [this] { PushButton5_Click(m_context, m_drag); });
    connect(PushButton6, &QPushButton::clicked, this, [&form] { PushButton6_Click(form); });
    connect(PushButton2, &QPushButton::clicked, this,
            [this] { m_scanRun.PushButton2_Click(m_context); });
    connect(PushButton7, &QPushButton::clicked, this, [&form] { PushButton7_Click(form); });
    connect(PushButton18, &QPushButton::clicked, this, [&form] { PushButton18_Click(form); });
    connect(PushButton8, &QPushButton::clicked, this, [&form] { PushButton8_Click(form); });
    connect(PushButton13, &QPushButton::clicked, this, [&form] { PushButton13_Click(form); });

    connect(ListView1, &ImageListWidget::OLEDragOver, this,
            [](const QMimeData* data, int* effect) { ListView1_OLEDragOver(*data, *effect); });
    connect(ListView1, &ImageListWidget::OLEDragDrop, this,
            [this](const QMimeData* data) { ListView1_OLEDragDrop(m_context, *data); });
    connect(ListView1, &ImageListWidget::KeyDown, this,
            [this](int keyCode, int) { ListView1_KeyDown(m_context, m_drag, keyCode); });
    connect(ListView1, &ImageListWidget::DblClick, this,
            [this] { ListView1_DblClick(m_context, m_drag); });
    // Position and buttons are dropped; ItemClick follows this signal when the press lands on an
    // entry, so ListView1_MouseDown runs before ListView1_ItemClick.
    connect(ListView1, &ImageListWidget::MouseDown, this,
            [this](int, int, int, int) { ListView1_MouseDown(m_drag); });
    connect(ListView1, &ImageListWidget::ItemClick, this,
            [this](int) { ListView1_ItemClick(m_context, m_listControl, m_drag); });
    // Only the coordinates reach the handler, in the list's item-area coordinates; buttons and
    // modifiers are dropped.
    connect(ListView1, &ImageListWidget::MouseMove, this, [this](int, int, int x, int y) {
        ListView1_MouseMove(m_context, m_listControl, m_drag, x, y);
    });
    connect(ListView1, &ImageListWidget::MouseUp, this,
            [this](int, int, int, int) { ListView1_MouseUp(m_listControl, m_drag); });
}

FormLoadSteps MainWindow::formLoadSteps()
{
    // Each step is a lambda capturing this, so the returned steps may run only while the window
    // exists; the icon comes from the compiled-in Qt resources.
    return FormLoadSteps{
        m_ui,
        m_settings,
        [this] { ApplySkin(*this, SkinFramework1); },
        [this](const QString& caption) { setWindowTitle(caption); },
        [this] { setWindowIcon(QIcon(QStringLiteral(":/icons/quelmora.png"))); },
        [this](const QString& path) { m_pointer.setCustomCursor(LoadCursorFile(path)); },
        [this] { RecordSampleFiles(m_context); },
        m_imageListColumns,
        m_resultsColumns,
    };
}

void MainWindow::centreOnScreen()
{
    // A window not yet shown may have no screen, so the primary screen is used; with neither, the
    // window stays where it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The room is the available area less the frame, so the frame fits too; for example 1366 x 728
    // available with margins left 1, top 30, right 1, bottom 1 leaves 1364 x 697 for the client
    // area.
    m_scroller->fitInto(available.marginsRemoved(ExpectedFrameMargins(*this)).size());
    // PlaceFrame looks up the margins again and centres the frame within the same area, keeping
    // its title bar in view if the frame is still larger.
    PlaceFrame(*this, available.center(), available);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing ends the program where it stands, also in the middle of a scan
    // or an export: nothing is asked and nothing is left to save (settings
    // are written through at once).
    event->accept();
    // std::_Exit ends the process at once: no destructors, static destructors or atexit handlers
    // run, and the event loop never returns, so anything that must reach disk has to be written
    // before this point.
    std::_Exit(0);
}
