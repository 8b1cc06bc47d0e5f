// SPDX-License-Identifier: Apache-2.0
#pragma once

class MainWindow;

// Gives the window and each of its controls a name and a description for
// screen readers that say what they act on: the captions alone leave two
// "Clear List" buttons that cannot be told apart, and lists and the bar
// nameless. The visible captions stay as they are.
void NameForScreenReaders(MainWindow& window);
