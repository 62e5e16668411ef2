/*
 * Steps through one chat's stories, asking TDLib for each as it becomes current and turning the
 * answer into what the view shows. start() reads the chat id and story ids set before it; the
 * chat's title and photo load alongside the first story. Moving changes m_index and calls load(),
 * which clears the old story and leaves the new one to fetch(). The coroutines hold a QPointer to
 * the model and test it before touching members after a wait, since the model may be gone by then.
 * The video flags follow taps and the player's own reports.
 */
#include "story_viewer_model.h"

#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "platform/app_errors.h"
#include "platform/time_limit.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcMoments)

using namespace Qt::StringLiterals;

StoryMedia StoryMedia::fromStory(const QJsonObject &story)
{
    // Only a wrong object type throws; missing fields below fall back to empty text, 0 or no file.
    if (TdJson::type(story) != u"story"_s)
        throw FormatError(u"getStory gave no story"_s);
    StoryMedia media;
    if (const std::optional<QJsonObject> caption = TdJson::obj(story, "caption"_L1))
        media.caption = TdJson::str(*caption, "text"_L1).value_or(QString());
    const QJsonObject content = TdJson::obj(story, "content"_L1).value_or(QJsonObject());
    const QString type = TdJson::type(content).value_or(QString());
    if (type == u"storyContentPhoto"_s) {
        const QJsonObject photo = TdJson::obj(content, "photo"_L1).value_or(QJsonObject());
        std::optional<QJsonObject> best;
        // Starting at -1 lets a size without a width, read as 0, still be picked. The widest wins
        // and the first of equals stays: 320, 1280, 800 gives 1280.
        qint64 bestWidth = -1;
        for (const QJsonObject &size : TdJson::objects(photo, "sizes"_L1).value_or(QList<QJsonObject>{})) {
            const qint64 width = TdJson::integer(size, "width"_L1).value_or(0);
            if (width > bestWidth) {
                best = size;
                bestWidth = width;
            }
        }
        if (best) {
            // The minithumbnail belongs to the photo as a whole, not to a size, so it is joined
            // here to the chosen size's file.
            media.image = TDParse::fileRef(TdJson::obj(*best, "photo"_L1),
                                           TDParse::decodeMiniThumb(TdJson::obj(photo, "minithumbnail"_L1)));
            media.width = int(bestWidth);
            media.height = int(TdJson::integer(*best, "height"_L1).value_or(0));
        }
    } else if (type == u"storyContentVideo"_s) {
        const QJsonObject video = TdJson::obj(content, "video"_L1).value_or(QJsonObject());
        const std::optional<QJsonObject> thumbnail = TdJson::obj(video, "thumbnail"_L1);
        if (thumbnail)
            media.image = TDParse::fileRef(TdJson::obj(*thumbnail, "file"_L1),
                                           TDParse::decodeMiniThumb(TdJson::obj(video, "minithumbnail"_L1)));
        media.video = TDParse::fileRef(TdJson::obj(video, "video"_L1));
        media.isVideo = true;
        media.width = int(TdJson::integer(video, "width"_L1).value_or(0));
        media.height = int(TdJson::integer(video, "height"_L1).value_or(0));
    }
    // Other content types arrive here with no image, which state() reports as Unsupported, not
    // Failed.
    return media;
}

StoryViewerModel::StoryViewerModel(QObject *parent) : StoryViewerModel(nullptr, parent) {}

StoryViewerModel::StoryViewerModel(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_title(AppStrings::t(u"tabMoments"_s))
{}

// A client passed to the constructor wins over the one ClientContext finds for this object.
TdClient &StoryViewerModel::client() const { return TdClient::given(m_client ? m_client : ClientContext::of(this)); }

void StoryViewerModel::setChatId(qint64 chatId)
{
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    emit inputsChanged();
}

QVariantList StoryViewerModel::storyIdList() const
{
    QVariantList ids;
    for (qint64 id : m_storyIds)
        ids << id;
    return ids;
}

void StoryViewerModel::setStoryIds(const QVariantList &ids)
{
    QList<qint64> list;
    for (const QVariant &id : ids)
        list << id.toLongLong();
    setStoryIds(list);
}

void StoryViewerModel::setStoryIds(const QList<qint64> &ids)
{
    if (ids == m_storyIds)
        return;
    m_storyIds = ids;
    emit inputsChanged();
    // segmentFills has one entry a story but notifies through indexChanged, so a new list must
    // emit it even though m_index stays.
    emit indexChanged();
}

StoryViewerModel::MediaState StoryViewerModel::state() const
{
    // m_media is empty both while loading and after a failure, so the failure has to be tested
    // first.
    if (m_failed)
        return Failed;
    if (!m_media)
        return Loading;
    return m_media->image ? Ready : Unsupported;
}

QByteArray StoryViewerModel::imageMiniThumbnail() const
{
    return m_media && m_media->image && m_media->image->miniThumb ? *m_media->image->miniThumb : QByteArray();
}

void StoryViewerModel::start()
{
    if (m_started)
        return;
    m_started = true;
    // Not awaited: the stories load without waiting for the chat's title and photo.
    resolveSender();
    if (m_storyIds.isEmpty())
        loadActiveThenStart();
    else
        startAtChosenStory();
}

void StoryViewerModel::startAtChosenStory()
{
    const int at = int(m_storyIds.indexOf(m_startStoryId));
    // indexOf gives -1 for an id not in the list and 0 for the first story; both leave m_index as
    // it is.
    if (at > 0) {
        m_index = at;
        emit indexChanged();
    }
    load(m_index);
}

QCoro::Task<> StoryViewerModel::loadActiveThenStart()
{
    QPointer<StoryViewerModel> self(this);
    QList<qint64> ids;
    try {
        const QJsonObject request{{"@type", "getChatActiveStories"}, {"chat_id", m_chatId}};
        const QJsonObject active = co_await awaitWithin(client().query(request), kLoadLimit, u"getChatActiveStories"_s);
        for (const QJsonObject &story : TdJson::objects(active, "stories"_L1).value_or(QList<QJsonObject>{})) {
            if (const std::optional<qint64> id = TdJson::integer(story, "story_id"_L1))
                ids << *id;
        }
    } catch (const std::exception &error) {
        qCInfo(lcMoments) << "getChatActiveStories failed:" << error.what();
    }
    if (!self)
        co_return;
    // A failed request and a chat without active stories both end here, as Failed with nothing to
    // load.
    if (ids.isEmpty()) {
        m_failed = true;
        emit mediaChanged();
        co_return;
    }
    setStoryIds(ids);
    startAtChosenStory();
}

QCoro::Task<> StoryViewerModel::resolveSender()
{
    QPointer<StoryViewerModel> self(this);
    try {
        const QJsonObject request{{"@type", "getChat"}, {"chat_id", m_chatId}};
        // No time limit is needed, as nothing waits for this answer; until it comes, or if it
        // fails, the title stays the Moments text.
        const QJsonObject chat = co_await client().query(request);
        if (!self)
            co_return;
        const QString title = TdJson::str(chat, "title"_L1).value_or(QString());
        if (!title.isEmpty())
            m_title = title;
        m_photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
        emit senderChanged();
    } catch (const std::exception &error) {
        qCInfo(lcMoments) << "getChat for the story viewer failed:" << error.what();
    }
}

void StoryViewerModel::load(int position)
{
    if (position < 0 || position >= count())
        return;
    const qint64 storyId = m_storyIds.at(position);
    // The old story and its player state go before the request, so the view shows Loading and
    // drops the player at once.
    setVideo(false, false, false);
    m_media.reset();
    m_failed = false;
    emit mediaChanged();
    emit videoChanged();
    // Sent without waiting for an answer, so a story whose media then fails to load has still been
    // reported opened.
    client().send({{"@type", "openStory"}, {"story_poster_chat_id", m_chatId}, {"story_id", storyId}});
    fetch(position, storyId);
}

QCoro::Task<> StoryViewerModel::fetch(int position, qint64 storyId)
{
    QPointer<StoryViewerModel> self(this);
    const quint64 load = ++m_load;
    std::optional<StoryMedia> media;
    try {
        const QJsonObject request{
            {"@type", "getStory"}, {"story_poster_chat_id", m_chatId}, {"story_id", storyId}, {"only_local", false}};
        const QJsonObject story = co_await awaitWithin(client().query(request), kLoadLimit, u"getStory"_s);
        media = StoryMedia::fromStory(story);
    } catch (const std::exception &error) {
        qCInfo(lcMoments) << "getStory failed:" << error.what();
    }
    // Going from story 0 to 1 and back makes loads 1, 2 and 3. A late answer to load 1 matches
    // position 0 again, but not m_load, which is 3.
    if (!self || m_index != position || m_load != load)
        co_return;
    if (media)
        m_media = std::move(media);
    else
        m_failed = true;
    emit mediaChanged();
    // showPlayBadge depends on the loaded media but notifies through videoChanged, so mediaChanged
    // alone would leave the badge stale.
    emit videoChanged();
}

void StoryViewerModel::goNext()
{
    // With no stories count() - 1 is -1, so this closes the viewer too.
    if (m_index >= count() - 1) {
        emit closeRequested();
        return;
    }
    // The index must change before load(), because fetch() drops an answer whose position is not
    // m_index.
    ++m_index;
    emit indexChanged();
    load(m_index);
}

void StoryViewerModel::goPrevious()
{
    if (m_index < 1) {
        emit closeRequested();
        return;
    }
    --m_index;
    emit indexChanged();
    load(m_index);
}

bool StoryViewerModel::handleKey(int key)
{
    if (key == Qt::Key_Left) {
        goPrevious();
        return true;
    }
    if (key == Qt::Key_Right) {
        goNext();
        return true;
    }
    return false;
}

void StoryViewerModel::swipeEnded(double velocity)
{
    // Moving left goes forward: -200 shows the next story, 200 the previous one, and exactly 150
    // either way does nothing.
    if (velocity < -kSwipeVelocity)
        goNext();
    else if (velocity > kSwipeVelocity)
        goPrevious();
}

void StoryViewerModel::tapMedia()
{
    if (!isVideo() || !m_media->video)
        return;
    if (!m_videoActive) {
        // This only asks for a player; it counts as neither ready nor playing until
        // setPlayerState() says so.
        setVideo(true, false, false);
        emit videoChanged();
        return;
    }
    // A start under way takes no tap.
    if (!m_videoReady)
        return;
    emit togglePlayRequested();
}

void StoryViewerModel::setPlayerState(bool ready, bool playing, bool failed)
{
    // Ignores reports from a player no longer wanted, for example one that arrives after load()
    // has cleared the flags.
    if (!m_videoActive)
        return;
    if (failed) {
        qCInfo(lcMoments) << "the video story did not play";
        setVideo(false, false, false);
        emit videoChanged();
        return;
    }
    if (ready == m_videoReady && playing == m_videoPlaying)
        return;
    setVideo(true, ready, playing);
    emit videoChanged();
}

void StoryViewerModel::setVideo(bool active, bool ready, bool playing)
{
    m_videoActive = active;
    m_videoReady = ready;
    m_videoPlaying = playing;
}

double StoryViewerModel::segmentFill(int i) const
{
    // With four stories and m_index 1 the fills are 1, 0.7, 0, 0.
    if (i < m_index)
        return 1;
    return i == m_index ? kCurrentFill : 0;
}

QVariantList StoryViewerModel::segmentFills() const
{
    QVariantList fills;
    for (int i = 0; i < count(); ++i)
        fills << segmentFill(i);
    return fills;
}
