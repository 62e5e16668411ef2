// Truncated and mistyped TDLib objects: parsers fall back to their defaults and never throw.
#include "l10n/telegram_text.h"
#include "td_fixtures.h"
#include "tdlib/current_user.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QList<QJsonValue> &wrongValues()
{
    // Holds a value of every JSON kind, plus a fraction. A replacement can match the kind of the
    // field it replaces, so some variants are merely unusual, not mistyped.
    static const QList<QJsonValue> values = {QJsonValue(5),
                                             QJsonValue(-2.5),
                                             QJsonValue(u"x"_s),
                                             QJsonValue(true),
                                             QJsonValue(QJsonArray{1, u"a"_s}),
                                             QJsonValue(QJsonObject()),
                                             QJsonValue(QJsonValue::Null)};
    return values;
}

// Calls visit with every variant of the object in which one value somewhere is removed or
// replaced by a value of another kind.
void forEachDamagedVariant(const QJsonObject &object, const std::function<void(const QJsonObject &)> &visit)
{
    // Damage is done to copies only, so the iterator over the object stays valid. A flat object
    // with one key gives 8 variants: one removal and 7 replacements. With {"a":{"b":1}} there are
    // 16, as the inner object adds its own 8.
    for (auto it = object.begin(); it != object.end(); ++it) {
        QJsonObject removed = object;
        removed.remove(it.key());
        visit(removed);
        for (const QJsonValue &wrong : wrongValues()) {
            QJsonObject replaced = object;
            replaced.insert(it.key(), wrong);
            visit(replaced);
        }
        if (it.value().isObject()) {
            // The recursion yields only the damaged inner object; the callback puts it back under
            // its key, so visit receives a complete outer object at any depth.
            forEachDamagedVariant(it.value().toObject(), [&](const QJsonObject &inner) {
                QJsonObject copy = object;
                copy.insert(it.key(), inner);
                visit(copy);
            });
        } else if (it.value().isArray()) {
            const QJsonArray array = it.value().toArray();
            // Only the first three elements are entered, which limits how fast the variants
            // multiply. Elements are damaged from within, never removed or replaced themselves.
            for (qsizetype i = 0; i < array.size() && i < 3; ++i) {
                if (!array[i].isObject())
                    continue;
                forEachDamagedVariant(array[i].toObject(), [&](const QJsonObject &inner) {
                    QJsonArray changed = array;
                    changed.replace(i, inner);
                    QJsonObject copy = object;
                    copy.insert(it.key(), changed);
                    visit(copy);
                });
            }
        }
    }
}

} // namespace

TEST(MalformedInputTest, DamagedMessagesNeverThrow)
{
    int variants = 0;
    for (const char *file : {"messages.json", "service_messages.json", "message_details.json"}) {
        const QJsonObject fixtures = tdFixtureFile(QString::fromUtf8(file));
        for (auto it = fixtures.begin(); it != fixtures.end(); ++it) {
            forEachDamagedVariant(it.value().toObject(), [&](const QJsonObject &damaged) {
                ++variants;
                // The interaction info is applied separately, and only when a message came back,
                // since damage to the id can leave none. A value of the wrong kind turns into an
                // empty object in toObject().
                EXPECT_NO_THROW({
                    if (ChatMessagePtr m = TDParse::message(damaged))
                        TDParse::applyInteractionInfo(*m, damaged.value("interaction_info"_L1).toObject());
                }) << file
                   << " " << it.key().toStdString();
            });
        }
    }
    // Without this count, missing or empty fixtures would let the loops run zero times and the
    // test pass with nothing checked.
    EXPECT_GT(variants, 10000);
}

TEST(MalformedInputTest, DamagedChatsAndUsersNeverThrow)
{
    const QJsonObject chats = tdFixtureFile(u"chats.json"_s);
    for (auto it = chats.begin(); it != chats.end(); ++it) {
        forEachDamagedVariant(it.value().toObject(), [&](const QJsonObject &damaged) {
            EXPECT_NO_THROW(TDParse::chat(damaged)) << it.key().toStdString();
        });
    }
    const QJsonObject users = tdFixtureFile(u"users.json"_s);
    for (auto it = users.begin(); it != users.end(); ++it) {
        forEachDamagedVariant(it.value().toObject(), [&](const QJsonObject &damaged) {
            // The results are dropped on purpose: any value will do here, as long as no exception
            // escapes.
            EXPECT_NO_THROW({
                TDParse::userName(damaged);
                TDParse::userStatus(damaged);
                CurrentUser::fromUser(damaged);
            }) << it.key().toStdString();
        });
    }
}

TEST(MalformedInputTest, MistypedFieldsTakeTheirDefaults)
{
    // The id is the one usable value, given as text to show that it is still read as 7. The other
    // fields hold a wrong kind or unreadable text, and each must fall back by itself without
    // spoiling the rest.
    const ChatMessagePtr m = TDParse::message(tdObject(R"({"@type":"message","id":"7","chat_id":"x","date":"soon",
        "is_outgoing":"yes","edit_date":"later","sender_tag":5,"author_signature":[],"media_album_id":{},
        "content":{"@type":"messagePhoto","photo":"none","caption":{"text":12}},
        "reply_markup":"none","interaction_info":[1],"forward_info":{"origin":7},"reply_to":{"@type":3}})"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->id, 7);
    EXPECT_EQ(m->chatId, 0);
    EXPECT_EQ(m->date, 0);
    EXPECT_FALSE(m->isOutgoing);
    EXPECT_FALSE(m->isEdited);
    EXPECT_FALSE(m->senderTitle);
    EXPECT_EQ(m->mediaAlbumId, 0);
    // The caption text is a number, so the message shows the photo placeholder instead of an empty
    // line.
    EXPECT_EQ(m->text, telegramText(u"composerImagePreview"_s));
    EXPECT_FALSE(m->image);
    EXPECT_TRUE(m->buttonRows.isEmpty());
    EXPECT_FALSE(m->replyToMessageId);
    EXPECT_FALSE(m->forwardSenderName);

    // A content whose type is not a text counts as no known kind.
    const ChatMessagePtr odd = TDParse::message(tdObject(R"({"id":8,"content":{"@type":42,"text":"  shown  "}})"));
    ASSERT_TRUE(odd);
    // With no known kind, the content's own text field is shown, trimmed of its blanks.
    EXPECT_EQ(odd->text, u"shown"_s);
    EXPECT_FALSE(odd->contentType);

    // The id has no default: without a usable one there is no message at all, so callers must
    // check for null.
    EXPECT_EQ(TDParse::message(tdObject(R"({"id":"abc"})")), nullptr);
    EXPECT_EQ(TDParse::message(tdObject(R"({"id":true})")), nullptr);

    const ChatSummaryPtr chat = TDParse::chat(tdObject(R"({"id":1,"title":7,"positions":"x","unread_count":"many",
        "notification_settings":{"mute_for":"forever"},"type":{"@type":"chatTypePrivate","user_id":"u"}})"));
    ASSERT_TRUE(chat);
    // A chat without a readable title shows a dash, so that its row is not blank.
    EXPECT_EQ(chat->title, u"\u2014"_s);
    EXPECT_EQ(chat->unreadCount, 0);
    EXPECT_FALSE(chat->isMuted);
    // The kind comes from the type name alone, so it survives the unreadable user_id, which just
    // leaves userId unset. Code that handles private chats therefore cannot assume that userId has
    // a value.
    EXPECT_EQ(chat->kind, ChatKind::privateChat);
    EXPECT_FALSE(chat->userId);
}
