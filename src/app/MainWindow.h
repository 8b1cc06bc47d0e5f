// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CommonDialog.h"
#include "FormContext.h"
#include "FormLoad.h"
#include "SettingsStore.h"
#include "SkinFramework.h"
#include "WidgetViews.h"
#include "imagelist/ImageListEvents.h"
#include "scanrun/ScanRun.h"

#include <QWidget>
#include <memory>

class FormScroller;
class ImageListWidget;
class LiteralProgressBar;
class PointerRules;
class QPushButton;
class QTreeWidget;
class QtUiServices;

// The program's one window, Form1: every control, the shared state the
// handlers work on (context()), the pointer rules and the Help box. Closing
// it ends the program at once.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // Without ui the window shows real Qt dialogs; tests pass a scripted one.
    explicit MainWindow(UiServices* ui = nullptr);
    ~MainWindow() override;

    FormContext& context() { return m_context; }
    // The pieces of the start-up sequence, taken from this window. The caller
    // adds the record of the sample images and runs RunFormLoad.
    FormLoadSteps formLoadSteps();
    // Places the window, frame and all, in the middle of the screen it is on,
    // its title bar always on the screen; on a screen too small for it the
    // window takes the room there is and its controls scroll. Boxes shown
    // before the window centre on its place.
    void centreOnScreen();
    FormScroller& scroller() { return *m_scroller; }

    WindowPointer& pointer() { return m_pointer; }

    QPushButton* PushButton4;
    ImageListWidget* ListView1;
    LiteralProgressBar* ProgressBar1;
    QPushButton* PushButton1;
    QPushButton* PushButton3;
    QPushButton* PushButton2;
    QPushButton* PushButton5;
    QPushButton* PushButton6;
    QTreeWidget* ListView2;
    QPushButton* PushButton7;
    QPushButton* PushButton13;
    QPushButton* PushButton8;
    QPushButton* PushButton18;
    CommonDialog CommonDialog1;
    SkinFramework SkinFramework1;

    static constexpr int ClientWidth = 536;  // 8040 twips
    static constexpr int ClientHeight = 564; // 8460 twips

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void arrangeTabOrder();
    void watchPointerMoves();
    void connectHandlers();

    // Declared after the controls they adapt: members are built in this order.
    std::unique_ptr<QtUiServices> m_ownUi;
    UiServices& m_ui;
    SettingsStore m_settings;
    TreeImageList m_imageList;
    TreeResultsList m_results;
    TreeColumns m_imageListColumns;
    TreeColumns m_resultsColumns;
    ProgressBarStatus m_status;
    WindowPointer m_pointer;
    FormContext m_context;
    ScanRun m_scanRun;
    TreeImageListControl m_listControl;
    ListDragState m_drag;
    PointerRules* m_pointerRules = nullptr;
    FormScroller* m_scroller = nullptr;
};
