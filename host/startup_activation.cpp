/*
 * Passes on the desktop's proof of a user start just before a window is activated. On Wayland the
 * token goes into an environment variable; on X11 the startup id becomes a property of the window,
 * and a message to the root window then ends the startup notification. Other platforms, or a
 * missing token or id, leave everything as it was.
 */
#include "startup_activation.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcActivation, "vesk.host.activation")

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // The 0 asks the server to create a missing atom, so XCB_ATOM_NONE comes back only on failure.
    // Waiting for the reply costs a round trip.
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The caller owns replies from xcb, and free() accepts null.
    free(reply);
    return result;
}

// The startup notification's "remove" message, in 20-byte pieces to the root window.
void sendRemove(xcb_connection_t *connection, xcb_window_t window, const QByteArray &startupId)
{
    QByteArray escaped;
    // The id is sent inside quotes, so quotes and backslashes in it need a backslash: a"b becomes
    // a\"b.
    for (char c : startupId) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    QByteArray message = "remove: ID=\"" + escaped + '"';
    // The receiver finds the end of the message by this zero, so it must count in size() and be
    // sent too.
    message.append('\0');
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    // An id of 30 plain bytes makes a message of 12 + 30 + 1 + 1 = 44 bytes, sent as 20, 20 and 4.
    // The first piece has the "begin" type, and the unused bytes of the last stay zero.
    for (qsizetype sent = 0; sent < message.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = sent == 0 ? begin : more;
        memcpy(event.data.data8, message.constData() + sent, size_t(qMin<qsizetype>(20, message.size() - sent)));
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
}

} // namespace

void StartupActivation::prepare(QWindow *window, const QString &activationToken, const QString &startupId)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1StringView("wayland"))) {
        // Qt's shell integration takes the token from here at the next activation.
        if (!activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        return;
    }
    if (platform != QLatin1StringView("xcb") || startupId.isEmpty() || !window)
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const QByteArray id = startupId.toUtf8();
    // winId() creates the native window if there is none yet, so the property has a target.
    const auto windowId = xcb_window_t(window->winId());
    const xcb_atom_t property = atom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windowId, property, utf8, 8, uint32_t(id.size()),
                            id.constData());
    sendRemove(connection, windowId, id);
    // xcb buffers requests; flushing sends them before the activation that follows.
    xcb_flush(connection);
    qCDebug(lcActivation) << "the window takes the later start's startup id";
}
