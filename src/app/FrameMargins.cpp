// SPDX-License-Identifier: Apache-2.0
#include "FrameMargins.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace
{
// The window manager answers within a round trip, unless the machine is
// very busy; one that says it answers and never does costs no more than this.
constexpr int AnswerWaitMs = 1000;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// left, right, top, bottom as the window manager set them, if it did.
bool readExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents,
                 uint32_t (&values)[4])
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 16)
        return false;
    std::memcpy(values, xcb_get_property_value(reply.get()), sizeof values);
    return true;
}

bool managerAnswersRequests(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request)
{
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, request) != atoms + count;
}

QMargins askWindowManager(QWidget& window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t* connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    uint32_t values[4];
    bool known = readExtents(connection, id, extents, values);
    if (!known) {
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
        if (!geometry || !managerAnswersRequests(connection, geometry->root, request))
            return {};
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = request;
        xcb_send_event(connection, 0, geometry->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        QElapsedTimer waited;
        waited.start();
        while (!(known = readExtents(connection, id, extents, values)) &&
               waited.elapsed() < AnswerWaitMs)
            QThread::msleep(5);
    }
    if (!known)
        return {};
    // X counts device pixels; the window counts scaled ones.
    const qreal ratio = window.devicePixelRatioF();
    auto scaled = [ratio](uint32_t value) { return qRound(value / ratio); };
    return QMargins(scaled(values[0]), scaled(values[2]), scaled(values[1]), scaled(values[3]));
}

QMargins shownMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}
} // namespace

QMargins ExpectedFrameMargins(QWidget& window)
{
    if (window.isVisible() && !shownMargins(window).isNull())
        return shownMargins(window);
    // A platform that draws no frame of its own may know it at once.
    window.winId();
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QMargins asked = askWindowManager(window);
        if (!asked.isNull())
            return asked;
    }
    // The frame of a window on the screen, as the window manager draws the
    // same around each.
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && !shownMargins(*other).isNull())
            return shownMargins(*other);
    return {};
}

void PlaceFrame(QWidget& window, QPoint centre, const QRect& area)
{
    const QMargins margins = ExpectedFrameMargins(window);
    // A window of fixed size has that size, even where the platform has not
    // yet reported it.
    const QSize size =
        window.minimumSize() == window.maximumSize() ? window.minimumSize() : window.size();
    QRect frame = QRect(QPoint(0, 0), size).marginsAdded(margins);
    frame.moveCenter(centre);
    // A frame larger than the area keeps its title bar, and so the way to
    // move the window, in view.
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    // move() places the frame by the margins Qt knows, which are none until
    // the window has been shown; a window not yet created is placed by its
    // frame's corner.
    if (window.testAttribute(Qt::WA_WState_Created)) {
        const QPoint known = window.geometry().topLeft() - window.pos();
        window.move(frame.topLeft() + QPoint(margins.left(), margins.top()) - known);
    } else {
        window.move(frame.topLeft());
    }
}
