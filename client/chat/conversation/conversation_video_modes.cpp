/*
 * Moves one video session between the split pane, a floating window and a full-screen dialog. The
 * split and picture-in-picture controllers hold the session, while this object keeps only the QML
 * objects that show it and builds them from the two files named below. A tap goes through play(),
 * a player's request through switchVideoMode(), and the floating window's own request through
 * switchFloatingMode(), which closes that window before the next presentation takes the video. A
 * dialog is dropped only when dialogClosed() is called for it, so closing it is a request first
 * and a deletion later.
 */
#include "conversation_video_modes.h"

#include "chat/media/floating_video_geometry.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcVideoModes, "vesk.chat.conversation.video")

namespace {

const QString kWindowFile = QStringLiteral("qrc:/qt/qml/Vesk/Chat/Conversation/FloatingVideoWindow.qml");
const QString kDialogFile = QStringLiteral("qrc:/qt/qml/Vesk/Chat/Conversation/VideoDialog.qml");

// Holds a session through a hand-over that releases it before the next holder retains it.
class Hold {
public:
    explicit Hold(VideoSession *session) : m_session(session)
    {
        if (m_session)
            m_session->retain();
    }
    ~Hold()
    {
        if (m_session)
            m_session->release();
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    // Null when the session was deleted meanwhile, so the destructor then releases nothing.
    QPointer<VideoSession> m_session;
};

} // namespace

ConversationVideoModes &ConversationVideoModes::shared()
{
    // Created on first use and never deleted, so it stays valid whichever screen or engine goes
    // first.
    static auto *modes = new ConversationVideoModes;
    return *modes;
}

ConversationVideoModes *ConversationVideoModes::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take the singleton for its own and delete an object that
    // C++ callers still use.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

VideoSession *ConversationVideoModes::makeSession(qint64 chatId, qint64 messageId, const QVariantMap &video, bool muted)
{
    const qint64 fileId = video.value(QStringLiteral("fileId")).toLongLong();
    if (fileId == 0)
        return nullptr;
    return VideoSession::make({chatId, messageId, fileId, video.value(QStringLiteral("thumbnailFileId")).toLongLong(),
                               video.value(QStringLiteral("width")).toInt(),
                               video.value(QStringLiteral("height")).toInt(), muted});
}

int ConversationVideoModes::play(VideoSession *session)
{
    // The split pane is asked before the floating window, so with both up the pane takes the video
    // and the window keeps its own.
    if (session && VideoSplitController::instance().session()) {
        VideoSplitController::instance().setSession(session);
        return VideoPlayer::Split;
    }
    if (session && VideoPiPController::instance().session()) {
        VideoPiPController::instance().setSession(session);
        return VideoPlayer::PictureInPicture;
    }
    return VideoPlayer::Fullscreen;
}

bool ConversationVideoModes::switchVideoMode(QQuickItem *context, VideoSession *session, int mode)
{
    if (!session)
        return false;
    switch (mode) {
    case VideoPlayer::Split:
        VideoSplitController::instance().setSession(session);
        return true;
    case VideoPlayer::PictureInPicture:
        showPictureInPicture(context, session);
        return true;
    // Full screen lands here too: the asking player is already there and has to stay.
    default:
        return false;
    }
}

void ConversationVideoModes::showPictureInPicture(QQuickItem *context, VideoSession *session)
{
    if (!session)
        return;
    // The window that is up takes the new video and re-fits to it.
    VideoPiPController::instance().setSession(session);
    if (m_window)
        return;
    m_window = qobject_cast<QQuickItem *>(createIn(context, kWindowFile, {}));
    auto *geometry = m_window ? m_window->property("geometry").value<FloatingVideoGeometry *>() : nullptr;
    // A window without its geometry cannot be placed. The controller is closed as well, or play()
    // would keep sending videos to a window that is not there.
    if (!geometry) {
        delete m_window;
        VideoPiPController::instance().close();
        return;
    }
    geometry->open(session->fileId(), session->aspectRatio());
    emit presentationsChanged();
}

void ConversationVideoModes::switchFloatingMode(QQuickItem *context, int mode)
{
    if (mode == VideoPlayer::PictureInPicture)
        return;
    VideoSession *session = VideoPiPController::instance().session();
    // closeFloating() may make the controller let go of the session before the split pane or the
    // dialog has taken it.
    const Hold hold(session);
    closeFloating();
    if (!session)
        return;
    if (mode == VideoPlayer::Split)
        VideoSplitController::instance().setSession(session);
    else if (mode == VideoPlayer::Fullscreen)
        openFullscreen(context, session, true);
}

void ConversationVideoModes::closeFloating()
{
    QQuickItem *window = m_window;
    if (!window)
        return;
    // Cleared before the rest, so a nested call returns early and listeners of
    // presentationsChanged already read null.
    m_window = nullptr;
    const auto *geometry = window->property("geometry").value<FloatingVideoGeometry *>();
    // Hidden at once, because deleteLater() only takes effect when control is back in the event
    // loop.
    window->setVisible(false);
    window->deleteLater();
    // A session that meanwhile got another video is left alone.
    if (geometry)
        VideoPiPController::instance().closeIfShowing(geometry->fittedFileId());
    emit presentationsChanged();
}

void ConversationVideoModes::setFloatingCovered(bool covered)
{
    if (m_floatingCovered == covered)
        return;
    m_floatingCovered = covered;
    emit floatingCoveredChanged();
}

void ConversationVideoModes::openFullscreen(QQuickItem *context, VideoSession *session, bool offersModes)
{
    if (!session)
        return;
    // The old dialog is only asked to close; its dialogClosed() may come after m_dialog already
    // points to the new one.
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, "close");
    m_dialog = createIn(
        context, kDialogFile,
        {{QStringLiteral("session"), QVariant::fromValue(session)}, {QStringLiteral("offersModes"), offersModes}});
    emit presentationsChanged();
}

bool ConversationVideoModes::switchDialogMode(QQuickItem *context, VideoSession *session, int mode)
{
    // The same as from the full-screen page.
    return switchVideoMode(context, session, mode);
}

void ConversationVideoModes::dialogClosed(QObject *dialog)
{
    if (!dialog)
        return;
    dialog->deleteLater();
    // A late report from a replaced dialog deletes that dialog but leaves the current one and its
    // property alone.
    if (m_dialog == dialog) {
        m_dialog = nullptr;
        emit presentationsChanged();
    }
}

void ConversationVideoModes::endAccount()
{
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, "close");
    VideoPiPController::instance().close();
    VideoSplitController::instance().close();
}

QObject *ConversationVideoModes::createIn(QQuickItem *context, const QString &file, const QVariantMap &properties)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow *window = context ? context->window() : nullptr;
    if (!engine || !window) {
        qCWarning(lcVideoModes) << "no window to show the video in";
        return nullptr;
    }
    QQmlComponent component(engine, QUrl(file));
    QVariantMap initial = properties;
    // Given as an initial property so that bindings on the parent already find it while the object
    // is being created.
    initial.insert(QStringLiteral("parent"), QVariant::fromValue(window->contentItem()));
    QObject *object = component.createWithInitialProperties(initial, engine->rootContext());
    if (!object) {
        qCWarning(lcVideoModes) << "the video presentation did not load:" << component.errorString();
        return nullptr;
    }
    // Keeps the JavaScript garbage collector away; the content item set as parent below deletes
    // the object with its window, and the QPointer members then turn null.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(window->contentItem());
    object->setParent(window->contentItem());
    return object;
}
