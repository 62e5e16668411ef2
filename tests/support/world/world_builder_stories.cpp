// The world builder's stories.
#include "td_objects.h"
#include "world_builder.h"

namespace {

QJsonObject story(qint64 chatId, int storyId, int date, const QJsonObject &content, const QString &caption)
{
    return td::obj("story",
                   {{"id", storyId},
                    {"poster_chat_id", chatId},
                    {"poster_id", td::senderChat(chatId)},
                    {"date", date},
                    {"content", content},
                    {"caption", td::formattedText(caption)}});
}

} // namespace

QJsonObject WorldBuilder::photoStory(qint64 chatId, int storyId, int date, const QString &caption)
{
    const QJsonObject message = photoMessage(true);
    return story(chatId, storyId, date, td::obj("storyContentPhoto", {{"photo", message.value("photo")}}), caption);
}

QJsonObject WorldBuilder::videoStory(qint64 chatId, int storyId, int date, const QString &caption)
{
    const QJsonObject video = videoMessage().value("video").toObject();
    const QJsonObject storyVideo = td::obj("storyVideo",
                                           {{"duration", video.value("duration").toDouble()},
                                            {"width", video.value("width")},
                                            {"height", video.value("height")},
                                            {"has_stickers", false},
                                            {"is_animation", false},
                                            {"thumbnail", video.value("thumbnail")},
                                            {"preload_prefix_size", 0},
                                            {"cover_frame_timestamp", 0.0},
                                            {"video", video.value("video")}});
    return story(chatId, storyId, date, td::obj("storyContentVideo", {{"video", storyVideo}}), caption);
}

void WorldBuilder::addActiveStories(qint64 chatId, qint64 order, int maxReadStoryId, const QList<QJsonObject> &stories)
{
    QJsonArray list;
    for (const QJsonObject &s : stories)
        list.append(s);
    m_activeStories.append(
        QJsonObject{{"chat_id", chatId}, {"order", order}, {"max_read_story_id", maxReadStoryId}, {"stories", list}});
}
