/*
 * Keeps a video's player alive across screens by counting holders. A lease or slot retains a
 * session; a lease also asks it for its player, which is made on first demand, and attaches its
 * view and sink to that player. When the count falls to zero, the session checks again from the
 * event loop and deletes itself, taking its child player along. Replacing a session retains the
 * new one before releasing the old.
 */
#include "video_session.h"

#include "components/client_context.h"
#include "file_downloads.h"
#include "platform/preferences.h"

#include <QQmlEngine>

namespace {

VideoSession::PlayerFactory &playerFactory()
{
    // An empty function, the initial state, makes playerFor() use platformPlayer().
    static VideoSession::PlayerFactory factory;
    return factory;
}

VideoPlayer *platformPlayer(VideoSession &session, QObject *context)
{
    return new VideoPlayer(VideoPlayer::Services{ClientContext::of(context), &FileDownloads::shared(),
                                                 std::make_shared<PlatformVideoEngine>(), Preferences::shared()},
                           &session);
}

} // namespace

VideoSession::VideoSession(const Record &record) : m_record(record)
{
    // The session has no parent, so without this the QML engine could garbage-collect it while C++
    // holders still count on it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

VideoSession *VideoSession::make(const Record &record)
{
    auto *session = new VideoSession(record);
    session->endUnlessHeld();
    return session;
}

double VideoSession::aspectRatioOf(int width, int height)
{
    if (width < 1 || height < 1)
        return 16.0 / 9.0;
    return double(width) / double(height);
}

void VideoSession::setPlayerFactory(PlayerFactory factory) { playerFactory() = std::move(factory); }

void VideoSession::retain() { ++m_holders; }

void VideoSession::release()
{
    // A release without a matching retain is ignored, so the count cannot go below zero.
    if (m_holders > 0 && --m_holders == 0)
        endUnlessHeld();
}

void VideoSession::endUnlessHeld()
{
    // One pending check is enough, because it reads the holder count when it runs, not when it was
    // queued.
    if (m_endQueued)
        return;
    m_endQueued = true;
    // A retain() before the loop turns cancels the end. With the session as context object, the
    // call is dropped if the session is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_endQueued = false;
            if (m_holders == 0)
                delete this;
        },
        Qt::QueuedConnection);
}

// Later calls return the same player and ignore their context. When the factory yields null
// nothing is stored, so the next call tries again.
VideoPlayer *VideoSession::playerFor(QObject *context)
{
    if (m_player)
        return m_player;
    VideoPlayer *player = playerFactory() ? playerFactory()(*this, context) : platformPlayer(*this, context);
    if (!player)
        return nullptr;
    QQmlEngine::setObjectOwnership(player, QQmlEngine::CppOwnership);
    // The parent and all inputs are set before start(), which begins loading with them.
    player->setParent(this);
    player->setFileId(m_record.fileId);
    player->setThumbnailFileId(m_record.thumbnailFileId);
    player->setMediaWidth(m_record.width);
    player->setMediaHeight(m_record.height);
    player->setChatId(m_record.chatId);
    player->setMessageId(m_record.messageId);
    player->setStartMuted(m_record.startMuted);
    // Stored before start(), so that a nested call during it gets this player instead of making a
    // second one.
    m_player = player;
    player->start();
    emit playerChanged();
    return player;
}

// --- Lease ---

VideoSessionLease::VideoSessionLease(QObject *parent) : QObject(parent) {}

VideoSessionLease::~VideoSessionLease()
{
    // Detaches the view while this lease still retains the session and so keeps its player alive.
    hide();
    if (!m_session)
        return;
    m_session->release();
    // Its own session nobody else knows of ends with it, before what its player uses goes.
    if (m_ownSession == m_session && m_session->holders() == 0)
        delete m_session.data();
}

void VideoSessionLease::componentComplete()
{
    m_complete = true;
    // Also taken when null was assigned earlier, since only the held session counts. make() has
    // queued an end check, which the retain in hold() below outruns.
    if (!m_session) {
        m_ownSession = VideoSession::make(
            {m_chatId, m_messageId, m_fileId, m_thumbnailFileId, m_mediaWidth, m_mediaHeight, m_startMuted});
        hold(m_ownSession);
    }
    show();
}

void VideoSessionLease::setSession(VideoSession *session)
{
    // The first assignment goes through even when it is null; after that, assigning the held
    // session again does nothing.
    if (m_given && m_session == session)
        return;
    m_given = true;
    // Must come before hold(): m_player still belongs to the old session, and show() replaces it
    // only afterwards.
    hide();
    hold(session);
    if (m_complete)
        show();
    emit sessionChanged();
}

void VideoSessionLease::hold(VideoSession *session)
{
    // Retain the new one before the old one goes, so that the same session survives.
    if (session)
        session->retain();
    if (m_session)
        m_session->release();
    m_session = session;
}

void VideoSessionLease::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    // Detaches the old view, so it has to run before m_view changes.
    hide();
    m_view = view;
    if (m_complete)
        show();
    emit sessionChanged();
}

void VideoSessionLease::setSink(QObject *sink)
{
    if (m_sink == sink)
        return;
    m_sink = sink;
    // Attaches the same view again to pass on the new sink. Without a view nothing is attached
    // until setView() calls show().
    if (m_player && m_view)
        m_player->attachView(m_view, m_sink);
    emit sessionChanged();
}

void VideoSessionLease::show()
{
    // May create and start the player. Without a session it is null, which also clears m_player
    // below.
    VideoPlayer *player = m_session ? m_session->playerFor(this) : nullptr;
    if (player && m_view)
        player->attachView(m_view, m_sink);
    if (m_player != player) {
        m_player = player;
        emit playerChanged();
    }
}

void VideoSessionLease::hide()
{
    // A view that is already gone is dropped all the same.
    if (m_player)
        m_player->detachView(m_view);
}

// --- Slots ---

VideoSessionSlot::~VideoSessionSlot()
{
    if (m_session)
        m_session->release();
}

void VideoSessionSlot::setSession(VideoSession *session)
{
    // Setting the held session again takes its count from 1 to 2 and back to 1, so no end is
    // queued.
    if (session)
        session->retain();
    if (m_session)
        m_session->release();
    m_session = session;
    emit changed();
}

void VideoSessionSlot::close()
{
    if (!m_session)
        return;
    // The member is cleared before the release and the signal, so listeners already see an empty
    // slot.
    std::exchange(m_session, nullptr)->release();
    emit changed();
}

bool VideoSessionSlot::closeKeepingPosition()
{
    if (!m_session)
        return false;
    // The position is stored first, while the slot still retains the session. A session whose
    // player was not made yet is simply closed.
    if (VideoPlayer *player = m_session->player())
        player->storePosition();
    close();
    return true;
}

void VideoSessionSlot::closeIfShowing(qint64 fileId)
{
    if (m_session && m_session->fileId() == fileId)
        close();
}

VideoSplitController &VideoSplitController::instance()
{
    // Made on first use and held by a plain pointer, so static destruction at exit does not run
    // its destructor.
    static auto *controller = new VideoSplitController;
    return *controller;
}

VideoSplitController *VideoSplitController::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting the shared instance when the engine goes, as C++ callers
    // use the same object.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

VideoPiPController &VideoPiPController::instance()
{
    static auto *controller = new VideoPiPController;
    return *controller;
}

VideoPiPController *VideoPiPController::create(QQmlEngine *, QJSEngine *)
{
    // Set for the same reason as in the split controller: the instance must outlive any one
    // engine.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}
