#include "bubble_fixtures.h"
#include "platform/preferences.h"
#include "support/world/td_objects.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace BubbleFixtures;

namespace {
ChatMessagePtr textMessage(bool outgoing, const QString &text, const QList<td::Entity> &entities = {})
{
    return parse(message(7, outgoing, td::textContent(td::formattedText(text, entities))));
}
} // namespace

TEST(MessageBubbleModel, SidesAvatarsAndNameLines)
{
    struct Case {
        const char *name;
        bool outgoing;
        BubbleContext::ChatKind kind;
        std::optional<QString> sender;
        bool ownSide, avatar, nameLine;
        QString avatarName;
    };
    const QList<Case> cases = {
        {"incoming private", false, BubbleContext::Private, std::nullopt, false, true, false, "Ann"},
        {"outgoing private", true, BubbleContext::Private, std::nullopt, true, true, false, "Me"},
        {"group with sender", false, BubbleContext::Group, QString("Bo"), false, true, true, "Bo"},
        {"group before the name is known", false, BubbleContext::Group, std::nullopt, false, true, false, "Ann"},
        {"own channel post on the left", true, BubbleContext::Channel, std::nullopt, false, false, false, "Ann"},
    };
    for (const auto &c : cases) {
        auto m = textMessage(c.outgoing, "hi");
        m->senderName = c.sender;
        BubbleContext context;
        context.chatKind = c.kind;
        context.peerTitle = "Ann";
        context.isRead = true;
        const auto bubble = MessageBubbleModel::build(m, context);
        EXPECT_EQ(bubble->ownSide(), c.ownSide) << c.name;
        EXPECT_EQ(bubble->showAvatar(), c.avatar) << c.name;
        EXPECT_EQ(bubble->showNameLine(), c.nameLine) << c.name;
        EXPECT_EQ(bubble->avatarName(), c.avatarName) << c.name;
        // No ticks in a channel or on the other side.
        EXPECT_EQ(bubble->ticks() != 0, c.ownSide) << c.name;
    }
}

TEST(MessageBubbleModel, MetaAndEmojiOnly)
{
    auto m = textMessage(true, QStringLiteral("🎉 🎉 🎉"));
    m->viewCount = 1500;
    m->reactions = {MessageReaction{std::nullopt, 55, 2, true}};
    const auto bubble = MessageBubbleModel::build(m, {});
    EXPECT_TRUE(bubble->emojiOnly());
    EXPECT_EQ(bubble->fontSize(), 34);
    EXPECT_EQ(bubble->viewsText(), "1.5K");
    const auto chip = bubble->reactions().first().value<BubbleReactionItem>();
    EXPECT_EQ(chip.customEmojiIdText(), "55");
    EXPECT_EQ(chip.emoji, "");
    // With reactions the time goes to the reaction row, not the end of the text.
    EXPECT_FALSE(bubble->textBlocks().first().value<BubbleTextItem>().inlineMeta);
    EXPECT_FALSE(MessageBubbleModel::build(textMessage(false, QStringLiteral("🎉")), {})->emojiOnly());
    EXPECT_TRUE(MessageBubbleModel::build(textMessage(false, QStringLiteral("hi")), {})->textBlocks().first().value<BubbleTextItem>().inlineMeta);
}

TEST(MessageBubbleModel, TapsLeaveThroughSignals)
{
    const QString text = QStringLiteral("run /start or see example.org");
    auto bubble = MessageBubbleModel::build(textMessage(false, text, {{4, 6, td::entityType("textEntityTypeBotCommand")}}), {});
    QSignalSpy commands(bubble.get(), &MessageBubbleModel::commandRequested);
    QSignalSpy links(bubble.get(), &MessageBubbleModel::openLinkRequested);
    const QString html = bubble->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray);
    QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    auto it = href.globalMatch(html);
    while (it.hasNext())
        bubble->activate(it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toString(), "/start");
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toString(), "example.org");
    // Unknown addresses do nothing.
    bubble->activate(QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(links.count(), 1);
}

TEST(MessageBubbleModel, FilesVoiceNotesAndMusicFromTdlib)
{
    auto document = parse(message(11, false, td::documentContent(td::file(31, 5000, QStringLiteral("/tmp/plan.pdf"), true),
                                                                 QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"))));
    auto file = MessageBubbleModel::build(document, {});
    EXPECT_EQ(file->kind(), "document");
    EXPECT_EQ(file->fileId(), 31);
    EXPECT_EQ(file->fileSize(), 5000);
    EXPECT_TRUE(file->fileDownloaded());
    EXPECT_EQ(file->voiceFileId(), 0);

    auto voice = MessageBubbleModel::build(parse(message(12, true, td::voiceNoteContent(td::file(32, 900, {}, false), 12))), {});
    EXPECT_EQ(voice->kind(), "voice");
    EXPECT_EQ(voice->voiceFileId(), 32);
    EXPECT_EQ(voice->voiceDuration(), 12);
    EXPECT_EQ(voice->voiceWaveform(), QByteArray::fromBase64("AAAfHx8fAAA="));
    EXPECT_EQ(voice->fileId(), 0);

    // A song without a title is named by its file; the performer and cover may be missing.
    const QJsonObject audio = td::obj("audio", {{"duration", 185}, {"title", ""}, {"performer", ""},
                                                {"file_name", "track01.mp3"}, {"mime_type", "audio/mpeg"},
                                                {"external_album_covers", QJsonArray{}},
                                                {"audio", td::file(33, 4000000, {}, false)}});
    auto music = MessageBubbleModel::build(parse(message(13, false, td::obj("messageAudio", {{"audio", audio},
                                                                                            {"caption", td::formattedText({})}}))), {});
    EXPECT_EQ(music->kind(), "music");
    EXPECT_EQ(music->musicTitle(), "track01.mp3");
    EXPECT_EQ(music->musicPerformer(), "");
    EXPECT_EQ(music->musicFileId(), 33);
    EXPECT_EQ(music->musicCoverFileId(), 0);
    EXPECT_EQ(music->musicDuration(), 185);
}

TEST(MessageBubbleModel, MediaCaptionsAndSizes)
{
    auto photo = parse(message(8, false, td::photoContent(td::file(1, 1, {}, false), td::file(1, 1, {}, false), 4000, 1000)));
    auto bubble = MessageBubbleModel::build(photo, {});
    EXPECT_EQ(bubble->kind(), "photo");
    EXPECT_FALSE(bubble->hasCaption());
    EXPECT_TRUE(bubble->textBlocks().isEmpty());
    EXPECT_EQ(bubble->mediaSize(1000), QSizeF(420, 105));
    auto captioned = parse(message(9, false, td::photoContent(td::file(1, 1, {}, false), td::file(1, 1, {}, false), 10, 10,
                                                                td::formattedText("At the top"))));
    EXPECT_TRUE(MessageBubbleModel::build(captioned, {})->hasCaption());
    // A dice's text is its emoji, never a caption under it.
    auto dice = parse(message(10, true, td::obj("messageDice", {{"emoji", "🎲"}, {"value", 5}})));
    auto diceBubble = MessageBubbleModel::build(dice, {});
    EXPECT_EQ(diceBubble->kind(), "dice");
    EXPECT_FALSE(diceBubble->hasCaption());
}
