/*
 * Checks the model behind one message bubble, from TDLib JSON through a parsed ChatMessage to the
 * properties, rich text and signals that a view uses. A bubble is built from a record and a
 * context, and later changes are patched into the same object. The patch tests rely on the record
 * being shared and edited in place: they attach spies first, edit, patch, and then compare both
 * the emitted signals and the values with a freshly built bubble. Content that differs by kind
 * sits in a separate part object, which is null when asked for as another kind.
 */
#include "bubble_fixtures.h"
#include "platform/preferences.h"
#include "support/world/td_objects.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace BubbleFixtures;

namespace {
// Goes through the same JSON parsing as real messages, so entities reach the bubble in parsed form
// and not as hand-made structs.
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
    // The side follows the outgoing flag except in a channel, where the reader's own post stays on
    // the left without an avatar. In a group the name line waits for the sender's name; until that
    // is known, the avatar falls back to the chat title.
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
        // Set for each row, so that a missing tick comes from the side or the chat kind and not
        // from the message being unread.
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
    // This reaction has a custom emoji id and no emoji text, so the chip must give the id and
    // leave its emoji string empty.
    m->reactions = {MessageReaction{std::nullopt, 55, 2, true}};
    const auto bubble = MessageBubbleModel::build(m, {});
    ASSERT_NE(bubble->contentAs<BubbleTextPart>(), nullptr);
    EXPECT_TRUE(bubble->contentAs<BubbleTextPart>()->emojiOnly());
    // Three emoji with spaces pass the emoji-only test and get the large font; the single one
    // further down does not.
    EXPECT_EQ(bubble->contentAs<BubbleTextPart>()->fontSize(), 34);
    EXPECT_EQ(bubble->viewsText(), "1.5K");
    const auto chip = bubble->reactions().first().value<BubbleReactionItem>();
    EXPECT_EQ(chip.customEmojiIdText(), "55");
    EXPECT_EQ(chip.emoji, "");
    // With reactions the time goes to the reaction row, not the end of the text.
    EXPECT_FALSE(bubble->textBlocks().first().value<BubbleTextItem>().inlineMeta);
    EXPECT_FALSE(MessageBubbleModel::build(textMessage(false, QStringLiteral("🎉")), {})
                     ->contentAs<BubbleTextPart>()
                     ->emojiOnly());
    EXPECT_TRUE(MessageBubbleModel::build(textMessage(false, QStringLiteral("hi")), {})
                    ->textBlocks()
                    .first()
                    .value<BubbleTextItem>()
                    .inlineMeta);
}

TEST(MessageBubbleModel, TapsLeaveThroughSignals)
{
    // Holds three tappable places of different origin: a command entity at 4, an address at 18
    // that has no entity and must be detected, and a text link over "the docs" at 33.
    const QString text = QStringLiteral("run /start or see example.org or the docs");
    auto bubble = MessageBubbleModel::build(
        textMessage(false, text,
                    {{4, 6, td::entityType("textEntityTypeBotCommand")},
                     {33, 8, td::entityType("textEntityTypeTextUrl", {{"url", "https://docs.example.net/a/b"}})}}),
        {});
    // The spies have to exist before the first activate call, since they record only what is
    // emitted after they connect.
    QSignalSpy commands(bubble.get(), &MessageBubbleModel::commandRequested);
    QSignalSpy links(bubble.get(), &MessageBubbleModel::openLinkRequested);
    QSignalSpy requests(bubble.get(), &MessageBubbleModel::requested);
    const QString html = bubble->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray);
    QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    // Follows the path of a real click: the addresses are taken from the drawn rich text in
    // reading order and fed back to the bubble. HTML writes & as &amp; inside an attribute, so
    // that is undone first, as a text view would do.
    auto it = href.globalMatch(html);
    while (it.hasNext())
        bubble->activate(it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toString(), "/start");
    // A text link carries what it showed, so that the opener can confirm a different place.
    ASSERT_EQ(links.count(), 2);
    EXPECT_EQ(links.at(0).at(0).toString(), "example.org");
    // A detected address shows itself as its own text, so there is no separate label to pass on.
    EXPECT_EQ(links.at(0).at(1).toString(), "");
    EXPECT_EQ(links.at(1).at(0).toString(), "https://docs.example.net/a/b");
    EXPECT_EQ(links.at(1).at(1).toString(), "the docs");
    // The same requests once more through the one signal the message view connects.
    ASSERT_EQ(requests.count(), 3);
    EXPECT_EQ(requests.at(0).at(0).toString(), "command");
    // The general signal carries the name of the request and its arguments as a list, even when
    // there is only one.
    EXPECT_EQ(requests.at(0).at(1).toList(), QVariantList{QStringLiteral("/start")});
    EXPECT_EQ(requests.at(2).at(0).toString(), "openLink");
    EXPECT_EQ(requests.at(2).at(1).toList(),
              (QVariantList{QStringLiteral("https://docs.example.net/a/b"), QStringLiteral("the docs")}));
    // Unknown addresses do nothing.
    bubble->activate(QStringLiteral("file:///etc/passwd"));
    // Both counts are unchanged, so the foreign address came out through neither the specific
    // signal nor the general one.
    EXPECT_EQ(links.count(), 2);
    EXPECT_EQ(requests.count(), 3);
}

// A run as the text view shows it: fixed lines, room for the meta row, and the emoji
// images' generation only where there are custom emoji.
TEST(MessageBubbleModel, RunHtmlKeepsRoomForTheMetaAndFollowsEmojiImages)
{
    auto plain = MessageBubbleModel::build(textMessage(false, QStringLiteral("Hello there"), {}), {});
    // The last three arguments are the line height of 19, the 30 pixels to keep free for the meta
    // row, and the generation number 7 of the emoji images.
    const QString html = plain->runHtml(false, 0, Qt::black, Qt::blue, Qt::gray, 19, 30, 7);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<div style=\"line-height:19px; -qt-line-height-type:fixed;")));
    EXPECT_TRUE(html.contains(QStringLiteral("Hello there")));
    // ceil(30 / 11) + 1 em spaces.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<span style=\"font-size:11px\">") + QString(4, QChar(0x2003)) + "</span>"));
    // Without custom emoji the generation is left out, so new emoji images do not change the HTML
    // of ordinary text.
    EXPECT_FALSE(html.contains(QStringLiteral("<!--")));
    EXPECT_FALSE(plain->runHasCustomEmoji(false, 0));
    // With no room asked for, not even the one extra em space is added.
    EXPECT_FALSE(plain->runHtml(false, 0, Qt::black, Qt::blue, Qt::gray, 19, 0, 7).contains(QChar(0x2003)));
    // Block 5 does not exist in this bubble; the answer is a single empty div and not a failure,
    // so a view may ask with an index that has just become outdated.
    EXPECT_EQ(plain->runHtml(false, 5, Qt::black, Qt::blue, Qt::gray, 19, 0, 7).count(u"<div"), 1);

    auto emoji = MessageBubbleModel::build(
        textMessage(
            false, QStringLiteral("x \U0001F600"),
            {{2, 2, td::entityType("textEntityTypeCustomEmoji", {{"custom_emoji_id", "5368324170671202286"}})}}),
        {});
    ASSERT_TRUE(emoji->runHasCustomEmoji(false, 0));
    // The number stands in a comment that draws nothing. A new generation still makes a different
    // string from the same text, which a view that compares strings will notice.
    EXPECT_TRUE(emoji->runHtml(false, 0, Qt::black, Qt::blue, Qt::gray, 19, 0, 7).endsWith(QStringLiteral("<!--7-->")));
}

// A plain run goes into the document without its markup, and lays out as its rich text
// does: the same text, lines, line height, colour and room for the meta row. Any other run
// is not plain, and writing a plain run over a rich one leaves none of the rich one's looks.
TEST(MessageBubbleModel, APlainRunWrittenDirectlyLaysOutAsItsRichText)
{
    struct Case {
        const char *name;
        QString text;
        double trailing;
        int width;
    };
    // Each row aims at a difference between HTML and plain text: room at the end, wrapping at a
    // width of 120, line breaks, double spaces that HTML would fold into one, and characters that
    // HTML must escape while plain text must not.
    const QList<Case> cases = {
        {"one line", QStringLiteral("Hello there"), 30, 300},
        {"no room", QStringLiteral("Hello there"), 0, 300},
        {"wrapped", QStringLiteral("Pack the tent and the stove, the forecast says rain after noon."), 40, 120},
        {"lines", QStringLiteral("First line\nsecond  line, spaced\n\nafter a gap"), 25, 200},
        {"markup characters", QStringLiteral("a < b && c > \"d\""), 12, 300},
    };
    QFont font;
    font.setPixelSize(14);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bubble = MessageBubbleModel::build(textMessage(false, c.text), {});
        // writePlainRun takes a run that has passed this test, so the test stops here if the
        // sample turns out not to be plain.
        ASSERT_TRUE(BubbleText::isPlainRun(bubble->blocks().first().spans));
        QTextDocument rich;
        rich.setDefaultFont(font);
        // Both documents get the same font and no margin, because either one would shift the sizes
        // compared below.
        rich.setDocumentMargin(0);
        rich.setHtml(bubble->runHtml(false, 0, Qt::darkGreen, Qt::blue, Qt::gray, 19, c.trailing, 0));
        QTextDocument plain;
        plain.setDefaultFont(font);
        plain.setDocumentMargin(0);
        // Over a rich run of other looks, as a reused view holds.
        auto bold = MessageBubbleModel::build(
            textMessage(false, QStringLiteral("bold words"), {{0, 4, td::entityType("textEntityTypeBold")}}), {});
        // Bold, red and a line height of 30 are all different from what is written next, so
        // anything left over shows up in the weight, colour or line height checks.
        plain.setHtml(bold->runHtml(false, 0, Qt::red, Qt::blue, Qt::gray, 30, 0, 0));
        BubbleText::writePlainRun(&plain, bubble->blocks().first().spans, Qt::darkGreen, 19, c.trailing);
        // The width is set on both after their text is in place, so the line counts and sizes
        // compared come from the same wrapping.
        for (QTextDocument *doc : {&rich, &plain})
            doc->setTextWidth(c.width);
        EXPECT_EQ(plain.toPlainText(), rich.toPlainText());
        EXPECT_EQ(plain.blockCount(), rich.blockCount());
        EXPECT_EQ(plain.size(), rich.size());
        // The ideal width depends on the longest line, so it also shows whether the room for the
        // meta row was added to the plain document.
        EXPECT_EQ(plain.idealWidth(), rich.idealWidth());
        EXPECT_EQ(plain.firstBlock().layout()->lineCount(), rich.firstBlock().layout()->lineCount());
        EXPECT_EQ(plain.firstBlock().blockFormat().lineHeight(), 19);
        EXPECT_EQ(plain.firstBlock().blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
        QTextCursor cursor(&plain);
        // A cursor reports the format of the character before it, so position 1 reads the first
        // letter.
        cursor.setPosition(1);
        EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::darkGreen));
        EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
        // Each reuse of a document would otherwise add the text it replaced to the undo history.
        EXPECT_FALSE(plain.isUndoAvailable());
    }

    // Classifies the first run only, which is enough because each sample below is one run.
    const auto plainRun = [](const QString &text, const QList<td::Entity> &entities) {
        auto bubble = MessageBubbleModel::build(textMessage(false, text, entities), {});
        return BubbleText::isPlainRun(bubble->blocks().first().spans);
    };
    // Each of these holds ordinary words beside the special part, so one styled, linked, code or
    // custom emoji span is enough to make the whole run not plain.
    EXPECT_FALSE(plainRun(QStringLiteral("bold words"), {{0, 4, td::entityType("textEntityTypeBold")}}));
    EXPECT_FALSE(plainRun(QStringLiteral("see https://example.org"), {{4, 19, td::entityType("textEntityTypeUrl")}}));
    EXPECT_FALSE(plainRun(QStringLiteral("run ls"), {{4, 2, td::entityType("textEntityTypeCode")}}));
    EXPECT_FALSE(
        plainRun(QStringLiteral("x \U0001F600"),
                 {{2, 2, td::entityType("textEntityTypeCustomEmoji", {{"custom_emoji_id", "5368324170671202286"}})}}));
}

TEST(MessageBubbleModel, FilesVoiceNotesAndMusicFromTdlib)
{
    auto document = parse(message(11, false,
                                  td::documentContent(td::file(31, 5000, QStringLiteral("/tmp/plan.pdf"), true),
                                                      QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"))));
    auto file = MessageBubbleModel::build(document, {});
    EXPECT_EQ(file->contentKind(), BubbleContent::Document);
    // The content part is asked for by type, and the result is null when the bubble holds another
    // kind, so callers must check it.
    const auto *filePart = file->contentAs<BubbleFilePart>();
    ASSERT_NE(filePart, nullptr);
    // The typed pointer and the general content pointer are the same object, not two copies that
    // could drift apart.
    EXPECT_EQ(file->content(), filePart);
    EXPECT_EQ(filePart->fileId(), 31);
    EXPECT_EQ(filePart->fileSize(), 5000);
    EXPECT_TRUE(filePart->downloaded());
    EXPECT_EQ(file->contentAs<BubbleAudioPart>(), nullptr);
    // Documents and songs also carry their row of a file group.
    ASSERT_NE(file->fileRow(), nullptr);
    EXPECT_TRUE(file->fileRow()->hasDocument());
    EXPECT_EQ(file->fileRow()->fileId(), 31);
    EXPECT_EQ(file->fileRow()->fileName(), "plan.pdf");

    auto voice = MessageBubbleModel::build(
        parse(message(12, true, td::voiceNoteContent(td::file(32, 900, {}, false), 12))), {});
    EXPECT_EQ(voice->contentKind(), BubbleContent::Voice);
    const auto *voicePart = voice->contentAs<BubbleAudioPart>();
    ASSERT_NE(voicePart, nullptr);
    EXPECT_EQ(voicePart->fileId(), 32);
    EXPECT_EQ(voicePart->duration(), 12);
    // TDLib sends bytes as base64 in its JSON; the part holds them decoded.
    EXPECT_EQ(voicePart->waveform(), QByteArray::fromBase64("AAAfHx8fAAA="));
    EXPECT_EQ(voicePart->title(), "");
    EXPECT_EQ(voice->contentAs<BubbleFilePart>(), nullptr);
    // A voice note has an audio part like a song, yet no row, so the row cannot be derived from
    // the type of the part.
    EXPECT_EQ(voice->fileRow(), nullptr);

    // A song without a title is named by its file; the performer and cover may be missing.
    const QJsonObject audio = td::obj("audio",
                                      {{"duration", 185},
                                       {"title", ""},
                                       {"performer", ""},
                                       {"file_name", "track01.mp3"},
                                       {"mime_type", "audio/mpeg"},
                                       {"external_album_covers", QJsonArray{}},
                                       {"audio", td::file(33, 4000000, {}, false)}});
    auto music = MessageBubbleModel::build(
        parse(message(13, false, td::obj("messageAudio", {{"audio", audio}, {"caption", td::formattedText({})}}))), {});
    EXPECT_EQ(music->contentKind(), BubbleContent::Music);
    const auto *track = music->contentAs<BubbleAudioPart>();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->title(), "track01.mp3");
    EXPECT_EQ(track->performer(), "");
    EXPECT_EQ(track->fileId(), 33);
    // Zero stands for no cover, so a view can test the id without a separate flag.
    EXPECT_EQ(track->coverFileId(), 0);
    EXPECT_EQ(track->duration(), 185);
    EXPECT_TRUE(track->waveform().isEmpty());
    ASSERT_NE(music->fileRow(), nullptr);
    // The row serves both kinds: for a song the document flag is off and the file is found through
    // audioFileId.
    EXPECT_FALSE(music->fileRow()->hasDocument());
    EXPECT_EQ(music->fileRow()->title(), "track01.mp3");
    EXPECT_EQ(music->fileRow()->audioFileId(), 33);
    EXPECT_EQ(music->fileRow()->coverFileId(), 0);
}

// A file name that reverses itself is no caption: the bubble shows the file row only, spelled
// as it is.
TEST(MessageBubbleModel, AFileNameCannotReverseItsTypeInTheBubble)
{
    // U+202E makes the text after it display from right to left, so this name would be shown as
    // "invoiceexe.pdf" although it ends in .exe.
    const QString name = QString("invoice\u202Efdp.exe");
    auto document
        = parse(message(14, false, td::documentContent(td::file(34, 100, {}, false), name, "application/pdf")));
    EXPECT_FALSE(document->text.contains(QChar(0x202E)));
    EXPECT_TRUE(document->text.contains("invoicefdp.exe"));
    auto file = MessageBubbleModel::build(document, {});
    // The record's text still contains the file name, but a text that only repeats the name is a
    // placeholder. That comparison holds because the mark is gone from both strings; if one still
    // had it, the name would be drawn twice.
    EXPECT_TRUE(file->textBlocks().isEmpty());
    ASSERT_NE(file->fileRow(), nullptr);
    EXPECT_EQ(file->fileRow()->fileName(), "invoicefdp.exe");
}

TEST(MessageBubbleModel, MediaCaptionsAndSizes)
{
    auto photo
        = parse(message(8, false, td::photoContent(td::file(1, 1, {}, false), td::file(1, 1, {}, false), 4000, 1000)));
    auto bubble = MessageBubbleModel::build(photo, {});
    EXPECT_EQ(bubble->contentKind(), BubbleContent::Photo);
    const auto *media = bubble->contentAs<BubbleMediaPart>();
    ASSERT_NE(media, nullptr);
    EXPECT_FALSE(media->isVideo());
    EXPECT_FALSE(media->hasCaption());
    EXPECT_TRUE(bubble->textBlocks().isEmpty());
    // 4000x1000 is scaled by 420/4000 = 0.105 to fit the widest media box, so the height becomes
    // 105.
    EXPECT_EQ(media->mediaSize(1000), QSizeF(420, 105));
    auto captioned = parse(message(9, false,
                                   td::photoContent(td::file(1, 1, {}, false), td::file(1, 1, {}, false), 10, 10,
                                                    td::formattedText("At the top"))));
    EXPECT_TRUE(MessageBubbleModel::build(captioned, {})->contentAs<BubbleMediaPart>()->hasCaption());
    // A dice's text is its emoji, never a caption under it.
    auto dice = parse(message(10, true, td::obj("messageDice", {{"emoji", "🎲"}, {"value", 5}})));
    auto diceBubble = MessageBubbleModel::build(dice, {});
    EXPECT_EQ(diceBubble->contentKind(), BubbleContent::Dice);
    ASSERT_NE(diceBubble->contentAs<BubbleDicePart>(), nullptr);
    EXPECT_EQ(diceBubble->contentAs<BubbleDicePart>()->emoji(), "🎲");
    // The value comes as a number in the JSON and is handed out as text.
    EXPECT_EQ(diceBubble->contentAs<BubbleDicePart>()->valueText(), "5");
    EXPECT_TRUE(diceBubble->textBlocks().isEmpty());
}

namespace {

// Counts the notify signals of every property of a bubble and of its content part, whose
// names start with "content.".
class NotifyRecorder {
public:
    explicit NotifyRecorder(MessageBubbleModel *bubble)
    {
        // Starting at the class's own offset skips what is inherited from QObject, such as
        // objectName.
        record(bubble, MessageBubbleModel::staticMetaObject.propertyOffset(), QString());
        // The offset is that of the common part class while the loop uses the object's real class,
        // so both the shared properties and those of the specific part are covered.
        record(bubble->content(), BubbleContentPart::staticMetaObject.propertyOffset(), QStringLiteral("content."));
        // Only some kinds have a file row, whereas the content part is used without a check and
        // must exist.
        if (bubble->fileRow())
            record(bubble->fileRow(), BubbleContentPart::staticMetaObject.propertyOffset(), QStringLiteral("fileRow."));
    }
    // The properties whose notify signal was emitted, in name order.
    QStringList notified() const
    {
        QStringList names;
        // The map is sorted by name, so the result has a fixed order and can be compared with a
        // whole list. Bubble, content and row properties stay apart through their prefixes.
        for (const auto &[name, spy] : m_spies) {
            if (!spy->isEmpty())
                names << name;
        }
        return names;
    }
    // Throws for a property that was never recorded, so a misspelt name fails loudly instead of
    // counting as zero.
    int count(const QString &property) const { return int(m_spies.at(property)->size()); }

private:
    void record(QObject *object, int first, const QString &prefix)
    {
        const QMetaObject &meta = *object->metaObject();
        for (int i = first; i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            // Constant properties have no signal to listen to. If two properties share one signal,
            // each has its own spy and both are reported.
            if (property.hasNotifySignal())
                m_spies.emplace(prefix + QString::fromLatin1(property.name()),
                                std::make_unique<QSignalSpy>(object, property.notifySignal()));
        }
    }
    std::map<QString, std::unique_ptr<QSignalSpy>> m_spies;
};

// Every property of one part reads as on the other.
void expectSamePart(const QObject *part, const QObject *fresh, const char *name)
{
    // Compares only whether each one is null, as the two parts are different objects. After this
    // line, testing one of them is enough.
    ASSERT_EQ(!part, !fresh) << name;
    if (!part)
        return;
    const QMetaObject &meta = *part->metaObject();
    // The same meta-object means the same class, so one property index is valid for both. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(&meta, fresh->metaObject()) << name;
    for (int i = BubbleContentPart::staticMetaObject.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        EXPECT_EQ(p.read(part), p.read(fresh)) << name << ": " << meta.className() << "." << p.name();
    }
}

// Every property of the bubble and of its parts reads as on the other bubble.
void expectSameValues(const MessageBubbleModel &bubble, const MessageBubbleModel &fresh, const char *name)
{
    const QMetaObject &meta = MessageBubbleModel::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        const QLatin1StringView property(p.name());
        // Four properties are left out. The revision counts what has happened to one bubble, so a
        // fresh one differs by right; the other three are pointers to objects that each bubble
        // owns. The content and the file row are compared by value below.
        if (property != "textRevision" && property != "reactionModel" && property != "content"
            && property != "fileRow") {
            EXPECT_EQ(p.read(&bubble), p.read(&fresh)) << name << ": " << p.name();
        }
    }
    expectSamePart(bubble.content(), fresh.content(), name);
    expectSamePart(bubble.fileRow(), fresh.fileRow(), name);
}

} // namespace

// A record changed in place, or a new context, is patched into the same bubble: its values
// follow and only the properties whose values differ notify. A change of what a bubble keeps
// for life (its kind) is refused and leaves the bubble as it was.
TEST(MessageBubbleModel, PatchesNotifyOnlyWhatChanged)
{
    // The list of notified names need not be complete: a property in neither list may do either.
    // Quiet names are those that a careless rebuild of everything would set off.
    struct Case {
        const char *name;
        std::function<void(ChatMessage &, BubbleContext &)> change;
        // Properties that must notify, and ones that must not.
        QStringList notified;
        QStringList quiet;
        bool patched = true;
    };
    const MessageReaction thumbs{QStringLiteral("👍"), 0, 2, false};
    // The rows with reactions show how parts depend on each other. Removing the last reaction
    // moves the time into the text, so the text blocks change although the words do not, while a
    // mere change of count from 2 to 3 leaves them alone.
    const QList<Case> cases = {
        {"nothing", [](ChatMessage &, BubbleContext &) {}, {}, {}},
        {"a reaction count",
         [&](ChatMessage &m, BubbleContext &) {
             m.reactions = {MessageReaction{QStringLiteral("👍"), 0, 3, false}};
         },
         {"reactions"},
         {"textBlocks", "hasReactions", "isEdited", "timeText", "ticks"}},
        {"the last reaction goes and the time moves into the text",
         [&](ChatMessage &m, BubbleContext &) { m.reactions.clear(); },
         {"reactions", "hasReactions", "textBlocks", "textRevision"},
         {"isEdited", "ticks"}},
        {"an edit mark",
         [](ChatMessage &m, BubbleContext &) { m.isEdited = true; },
         {"isEdited"},
         {"reactions", "textBlocks"}},
        {"the text",
         [](ChatMessage &m, BubbleContext &) { m.text = QStringLiteral("hello there"); },
         {"textBlocks", "textRevision"},
         {"reactions", "isEdited"}},
        {"sent",
         [](ChatMessage &m, BubbleContext &) { m.isSending = false; },
         {"isSending", "ticks"},
         {"reactions", "textBlocks"}},
        {"sent and read",
         [](ChatMessage &m, BubbleContext &c) {
             m.isSending = false;
             c.isRead = true;
         },
         {"ticks"},
         {"reactions"}},
        {"the forward line",
         [](ChatMessage &m, BubbleContext &) { m.forwardSenderName = QStringLiteral("Ann"); },
         {"content.forwardedFrom"},
         {"textBlocks", "reactions", "content.emojiOnly", "content.hasLinkPreview"}},
        {"grouped under the previous message",
         [](ChatMessage &, BubbleContext &c) { c.groupedWithPrevious = true; },
         {"avatarHidden"},
         {"reactions", "ticks"}},
        {"another kind",
         [](ChatMessage &m, BubbleContext &) {
             m.contentType = QStringLiteral("messageDice");
             m.diceEmoji = QStringLiteral("🎲");
         },
         {},
         {},
         false},
    };
    // Each row starts from the same outgoing message that is still sending and has one reaction,
    // so one row's change cannot affect the next.
    for (const Case &c : cases) {
        auto record = textMessage(true, QStringLiteral("hi"));
        record->isSending = true;
        record->reactions = {thumbs};
        BubbleContext context;
        const auto bubble = MessageBubbleModel::build(record, context);
        // Taken as values before the edit. The record is shared with the bubble, so nothing of the
        // old state could be read from it afterwards.
        const QString textBefore = bubble->textBlocks().first().value<BubbleTextItem>().plainText;
        const int revision = bubble->textRevision();
        // Attached after the build, so that only signals from the patch are counted.
        NotifyRecorder recorder(bubble.get());
        // As the chat model does: the shared record changes in place.
        c.change(*record, context);
        // The patch gets the very record the bubble was built from, already changed. Comparing old
        // and new records would find no difference, so it has to compare against values the bubble
        // has kept.
        ASSERT_EQ(bubble->patch(record, context), c.patched) << c.name;
        const QStringList notified = recorder.notified();
        for (const QString &p : c.notified)
            EXPECT_TRUE(notified.contains(p)) << c.name << ": " << qPrintable(p) << " did not notify";
        for (const QString &p : c.quiet)
            EXPECT_FALSE(notified.contains(p)) << c.name << ": " << qPrintable(p) << " notified";
        // One signal for each property even if several inputs changed: in the sent and read row
        // both the sending state and the read flag affect the ticks, which still notify once.
        for (const QString &p : notified)
            EXPECT_EQ(recorder.count(p), 1) << c.name << ": " << qPrintable(p);
        if (!c.patched) {
            EXPECT_TRUE(notified.isEmpty()) << c.name;
            // The record already says dice, but the bubble still reports text. After a refusal the
            // caller has to build a new bubble, as this one no longer matches its record.
            EXPECT_EQ(bubble->contentKind(), BubbleContent::Text) << c.name;
            continue;
        }
        // The values are the fresh build's.
        expectSameValues(*bubble, *MessageBubbleModel::build(record, context), c.name);
        // The revision moves exactly when its signal is sent, so a view may rely on either one.
        EXPECT_EQ(bubble->textRevision() != revision, notified.contains("textRevision")) << c.name;
        if (!notified.contains("textBlocks")) {
            EXPECT_EQ(bubble->textBlocks().first().value<BubbleTextItem>().plainText, textBefore) << c.name;
        }
    }
}

// A change inside the content notifies only the part's property that shows it, and the
// bubble's own properties stay quiet.
TEST(MessageBubbleModel, PatchesNotifyOnlyTheChangedContentProperty)
{
    // Builds the record directly from fields and skips the JSON, so that a case can start with
    // exactly the content it is about to change.
    auto record = [](ChatMessageFields fields) {
        return std::make_shared<ChatMessage>(10, 1700000000, 7, false, QString(), std::move(fields));
    };
    struct Case {
        const char *name;
        ChatMessagePtr message;
        std::function<void(ChatMessage &)> change;
        QStringList notified;
        QStringList quiet;
    };
    // A finished download shows in two places, so both the content part and the file row must
    // notify. The upload progress belongs to the bubble itself and has no prefix.
    const QList<Case> cases = {
        {"a document finished downloading",
         record({.document = MessageDocument{QStringLiteral("plan.pdf"), 5000, TdFileRef{31}}}),
         [](ChatMessage &m) { m.document->isDownloaded = true; },
         {"content.downloaded", "fileRow.downloaded"},
         {"content.fileName", "content.fileId", "content.fileSize", "timeText", "ticks", "textBlocks"}},
        {"a venue got its address",
         record({.location = MessageLocation{1, 2, QStringLiteral("Cafe"), std::nullopt}}),
         [](ChatMessage &m) { m.location->address = QStringLiteral("Main St 1"); },
         {"content.address"},
         {"content.title", "content.latitude", "content.longitude", "floatMetaPill"}},
        {"a photo's upload moved on",
         [&] {
             auto m = record({.image = TdFileRef{5}, .imageWidth = qint64(100), .imageHeight = qint64(100)});
             // Set before the build, so that the step to 0.6 is a change from one known value to
             // another and not a first value.
             m->uploadProgress = 0.2;
             return m;
         }(),
         [](ChatMessage &m) { m.uploadProgress = 0.6; },
         {"uploadProgress"},
         {"content.imageFileId", "content.hasCaption", "content.imageMiniThumbnail"}},
    };
    for (const Case &c : cases) {
        const auto bubble = MessageBubbleModel::build(c.message, {});
        NotifyRecorder recorder(bubble.get());
        c.change(*c.message);
        ASSERT_TRUE(bubble->patch(c.message, {})) << c.name;
        const QStringList notified = recorder.notified();
        // Unlike the previous test, the whole list must match. It has to be written in name order,
        // with "content." before "fileRow.", because that is how the recorder returns it.
        EXPECT_EQ(notified, c.notified) << c.name << ": " << qPrintable(notified.join(u", "));
        for (const QString &p : c.quiet)
            EXPECT_FALSE(notified.contains(p)) << c.name << ": " << qPrintable(p) << " notified";
        expectSameValues(*bubble, *MessageBubbleModel::build(c.message, {}), c.name);
    }
}

// What the reader opened in a bubble stays open when the message changes.
TEST(MessageBubbleModel, APatchKeepsRevealedSpoilers)
{
    auto record
        = textMessage(false, QStringLiteral("the end is near"), {{4, 3, td::entityType("textEntityTypeSpoiler")}});
    const auto bubble = MessageBubbleModel::build(record, {});
    const QString hidden = bubble->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray);
    QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
    const QRegularExpressionMatch reveal = href.match(hidden);
    ASSERT_TRUE(reveal.hasMatch());
    // Opens the spoiler as a reader would, through the address in the drawn text, so the bubble
    // itself records that it is open.
    bubble->activate(reveal.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
    const QString shown = bubble->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray);
    // If the tap had done nothing, the comparison at the end would hold without proving anything.
    ASSERT_NE(shown, hidden);
    // Adding the first reaction moves the time out of the text, so the text blocks are made again.
    // This is the step at which a reveal kept only in the old blocks would be lost.
    record->reactions = {MessageReaction{QStringLiteral("🔥"), 0, 1, false}};
    ASSERT_TRUE(bubble->patch(record, {}));
    EXPECT_EQ(bubble->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray), shown);
}

// The chips are rows of their own: a new count or choice changes that row's roles in place,
// another set of reactions replaces the rows.
TEST(MessageBubbleModel, ReactionChipsChangeInPlace)
{
    auto record = textMessage(false, QStringLiteral("hi"));
    record->reactions
        = {MessageReaction{QStringLiteral("👍"), 0, 2, false}, MessageReaction{std::nullopt, 77, 1, false}};
    const auto bubble = MessageBubbleModel::build(record, {});
    // Fetched once and used after both patches: the list object has to live as long as the bubble,
    // since views stay connected to it.
    BubbleReactionListModel *chips = bubble->reactionModel();
    // Watches the model's signals for consistency during the whole test and aborts at the first
    // row change that was announced wrongly.
    QAbstractItemModelTester tester(chips, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(chips->rowCount(), 2);
    EXPECT_EQ(chips->data(chips->index(1), BubbleReactionListModel::CustomEmojiIdRole).toString(), "77");
    QSignalSpy changed(chips, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(chips, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(chips, &QAbstractItemModel::rowsRemoved);

    record->reactions[0].totalCount = 3;
    record->reactions[1].isChosen = true;
    ASSERT_TRUE(bubble->patch(record, {}));
    // One signal for each changed row. Its arguments are the first index, the last index and the
    // list of roles, so at(2) below holds the roles.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().contains(BubbleReactionListModel::CountRole));
    // Only the count of the first chip changed. Naming the chosen role too would make a view
    // update something that stayed the same.
    EXPECT_FALSE(changed.at(0).at(2).value<QList<int>>().contains(BubbleReactionListModel::ChosenRole));
    EXPECT_TRUE(changed.at(1).at(2).value<QList<int>>().contains(BubbleReactionListModel::ChosenRole));
    EXPECT_EQ(chips->data(chips->index(0), BubbleReactionListModel::CountRole).toInt(), 3);
    // The rows stayed where they were, so a view can keep its chip items and any animation running
    // on them.
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());

    // The new emoji matches neither old chip, so there is no row left to update in place.
    record->reactions = {MessageReaction{QStringLiteral("🔥"), 0, 1, false}};
    ASSERT_TRUE(bubble->patch(record, {}));
    ASSERT_EQ(chips->rowCount(), 1);
    EXPECT_EQ(chips->data(chips->index(0), BubbleReactionListModel::EmojiRole).toString(), QStringLiteral("🔥"));
    // Both old rows go in a single removal and the new one comes in a single insertion, so a view
    // sees two steps and not one for each chip.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
}
