// The world's stories: loadActiveStories announces each chat's active stories once a client
// (then answers 404, as TDLib does when the list is loaded), getStory serves a story, and
// openStory reads it, which the chat's next updateChatActiveStories shows.
#include "fake_world.h"

#include "td_objects.h"

namespace {

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
// TDLib's JSON writes 64-bit integers as strings, because a JSON number is read as a double and is
// exact only up to 2^53. Both forms are accepted here, so 7 and "7" give the same id. A missing
// value or text that is no number gives 0.
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

} // namespace

// Stories keep the order of the world's list. A chat_id that appears twice keeps only its last
// entry, because insert replaces.
void FakeWorld::loadStories(const QJsonObject &world)
{
    for (const QJsonValue &v : world.value(QLatin1StringView("active_stories")).toArray()) {
        const QJsonObject entry = v.toObject();
        StoryChat chat;
        chat.order = int64Of(entry.value(QLatin1StringView("order")));
        chat.maxRead = int64Of(entry.value(QLatin1StringView("max_read_story_id")));
        for (const QJsonValue &s : entry.value(QLatin1StringView("stories")).toArray())
            chat.stories.append(complete(s.toObject()));
        m_storyChats.insert(int64Of(entry.value(QLatin1StringView("chat_id"))), chat);
    }
}

// Built from the stored state at the time of the call, so a change to maxRead must be made before
// calling it. A chat without an entry gives an update with an empty story list.
QJsonObject FakeWorld::activeStoriesUpdate(qint64 chatId) const
{
    const StoryChat chat = m_storyChats.value(chatId);
    QJsonArray infos;
    for (const QJsonObject &s : chat.stories)
        infos.append(td::obj("storyInfo",
                             {{"story_id", s.value(QLatin1StringView("id"))},
                              {"date", s.value(QLatin1StringView("date"))},
                              {"is_for_close_friends", false},
                              {"is_live", false}}));
    const QJsonObject active = td::obj("chatActiveStories",
                                       {{"chat_id", chatId},
                                        {"list", td::obj("storyListMain")},
                                        {"order", chat.order},
                                        {"can_be_archived", false},
                                        {"max_read_story_id", chat.maxRead},
                                        {"stories", infos}});
    return td::obj("updateChatActiveStories", {{"active_stories", active}});
}

std::optional<QJsonObject> FakeWorld::handleStories(int clientId, const QString &type, const QJsonObject &r)
{
    if (type == QLatin1StringView("loadActiveStories")) {
        Session &session = m_sessions[clientId];
        // The flag is kept per client, so one client's loading does not use up the announcements
        // of another.
        if (session.storiesLoaded)
            return error(404, QStringLiteral("Not Found"));
        session.storiesLoaded = true;
        for (auto it = m_storyChats.cbegin(); it != m_storyChats.cend(); ++it) {
            // The chat goes out before its stories, so that the client already knows the chat when
            // the update names it.
            announceChat(clientId, it.key());
            post(clientId, activeStoriesUpdate(it.key()));
        }
        return td::obj("ok");
    }
    if (type == QLatin1StringView("getChatActiveStories")) {
        const qint64 chatId = int64Of(r.value(QLatin1StringView("chat_id")));
        if (!m_chats.contains(chatId))
            return error(400, QStringLiteral("Chat not found"));
        // The answer is the object inside the update, so the two cannot differ. Only m_chats was
        // checked, so a known chat without stories gets an empty list, not an error.
        return activeStoriesUpdate(chatId).value(QLatin1StringView("active_stories")).toObject();
    }
    // An empty optional means that the request is not one of this method's types.
    if (type != QLatin1StringView("getStory") && type != QLatin1StringView("openStory"))
        return std::nullopt;
    const qint64 chatId = int64Of(r.value(QLatin1StringView("story_poster_chat_id")));
    const qint64 storyId = int64Of(r.value(QLatin1StringView("story_id")));
    // The iterator points into the stored entry, so openStory below changes the real maxRead, not
    // a copy.
    auto chat = m_storyChats.find(chatId);
    if (chat == m_storyChats.end())
        return error(404, QStringLiteral("Story not found"));
    for (const QJsonObject &s : chat->stories) {
        if (int64Of(s.value(QLatin1StringView("id"))) != storyId)
            continue;
        if (type == QLatin1StringView("getStory"))
            return s;
        // The read mark only moves forward. With a mark of 5, opening story 3 changes nothing and
        // posts nothing, while opening story 7 sets it to 7 and posts the update.
        if (storyId > chat->maxRead) {
            chat->maxRead = storyId;
            postAll(activeStoriesUpdate(chatId));
        }
        return td::obj("ok");
    }
    return error(404, QStringLiteral("Story not found"));
}
