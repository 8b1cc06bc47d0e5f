// SPDX-License-Identifier: Apache-2.0
#pragma once

class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;

// The window's controls that screen readers are told about, by their names
// in the window.
struct ScreenReaderControls {
    QWidget* window;
    QPushButton* PushButton4;
    QTreeWidget* ListView1;
    QPushButton* PushButton1;
    QPushButton* PushButton3;
    QPushButton* PushButton5;
    QPushButton* PushButton6;
    QPushButton* PushButton2;
    QTreeWidget* ListView2;
    QPushButton* PushButton7;
    QPushButton* PushButton13;
    QPushButton* PushButton8;
    QPushButton* PushButton18;
    QProgressBar* ProgressBar1;
};

// Gives the window and each of its controls a name and a description for
// screen readers that say what they act on: the captions alone leave two
// "Clear List" buttons that cannot be told apart, and lists and the bar
// nameless. The visible captions stay as they are.
void NameForScreenReaders(const ScreenReaderControls& controls);
