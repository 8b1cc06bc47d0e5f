// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// The margins the window manager's frame adds around a top-level window, in
// the window's own (device-independent) pixels. Known for a window on the
// screen; for one not yet shown, asked of an X11 window manager ahead of
// time (_NET_REQUEST_FRAME_EXTENTS), so that a window can be placed by its
// frame before it appears. Zero where nothing tells.
QMargins ExpectedFrameMargins(QWidget& window);

// Moves a top-level window so that its frame, margins included, has its
// centre at centre, kept inside area where it fits.
void PlaceFrame(QWidget& window, QPoint centre, const QRect& area);
