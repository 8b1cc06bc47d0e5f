// SPDX-License-Identifier: Apache-2.0
#pragma once

class QWidget;
class SkinFramework;

// Skins the window when the skin file "x/o.cjs" lies in the program folder:
// the window (and any option button, check box, frame or label on it) takes
// the button-face colour, then the skin is loaded and applied. Without the
// file nothing changes. Failures pass to the caller.
void ApplySkin(QWidget& window, SkinFramework& skin);

// The window's plain background, white.
void SetWhiteBackground(QWidget& window);

// Gives control the desktop's window colour (a list: its header's empty part
// is painted with it) rather than the white it would take from the window.
void KeepDesktopWindowColour(QWidget& control);
