// The read-later item and store: previews, the stored format, and the list's changes across
// a restart, with stored lists that hold broken elements.
#include "platform/preferences.h"
#include "read_later/read_later_store.h"
#include "tdlib/chat_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The constant is a plain character string while the preferences take a QString, so it is
// converted once here.
const QString kKey = QString::fromLatin1(ReadLaterStore::kKey);

// Fills the other fields from the two ids, so two calls with the same arguments give equal items:
// item(1, 11, 200) is titled "Chat 1", previews "text 11" and is dated 1700000011. A reloaded item
// can then be compared whole.
ReadLaterItem item(qint64 chatId, qint64 messageId, qint64 addedAt, bool read = false)
{
    ReadLaterItem i;
    i.chatId = chatId;
    i.messageId = messageId;
    i.chatTitle = QStringLiteral("Chat %1").arg(chatId);
    i.preview = QStringLiteral("text %1").arg(messageId);
    i.date = 1700000000 + messageId;
    i.addedAt = addedAt;
    i.read = read;
    return i;
}

QList<QString> keysOf(const QList<ReadLaterItem> &items)
{
    QList<QString> keys;
    for (const ReadLaterItem &i : items)
        keys << i.key();
    return keys;
}

class ReadLaterStoreTest : public testing::Test {
protected:
    // A store over the same preferences, as after a restart.
    std::unique_ptr<ReadLaterStore> restart()
    {
        // Nothing passes from an earlier store except what it saved in prefs. When a test assigns
        // the result over its old store, the new one has loaded before the old one is destroyed.
        auto store = std::make_unique<ReadLaterStore>();
        store->initialize(prefs);
        return store;
    }
    // A missing value, text that is not JSON and a JSON object all come out as an empty array
    // here, so a size check also shows that a list was written.
    QJsonArray stored() const { return QJsonDocument::fromJson(prefs->getString(kKey).value_or("").toUtf8()).array(); }

    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
};

} // namespace

TEST(ReadLaterItemPreview, ABareContentTypeShowsAsItsLabel)
{
    // Among these cases the label appears only where the brackets enclose the whole text around a
    // message type. An unclosed bracket or a name such as photo leaves the text alone.
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {"[messagePhoto]", "[Image]"},
        {"[messageVideo]", "[Video]"},
        // Text that only looks like a content type is the user's own.
        {"see [messagePhoto]", "see [messagePhoto]"},
        {"[messagePhoto", "[messagePhoto"},
        {"[photo]", "[photo]"},
        {"hello", "hello"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        EXPECT_EQ(ReadLaterItem::shownPreview(c.stored), c.shown);
    }
}

TEST(ReadLaterItemPreview, TrimsFallsBackToTheContentTypeAndCutsAt200Units)
{
    const QString two00(200, u'a');
    // Trimming comes before the length check: 200 letters with two spaces on each side are 204
    // units but pass uncut. The content type stands in when nothing is left after trimming, and a
    // missing or null type then gives an empty preview. 198 letters and an emoji make exactly 200
    // units and fit; 199 and an emoji make 201, and since unit 200 is the first half of the pair,
    // the cut moves back to 199.
    const struct {
        QString text;
        std::optional<QString> type;
        QString preview;
    } cases[] = {
        {"  hello \n", QStringLiteral("messageText"), "hello"},
        {" \t ", QStringLiteral("messagePhoto"), "[messagePhoto]"},
        {"", std::nullopt, ""},
        {"", QString(), ""},
        {two00, std::nullopt, two00},
        {"  " + two00 + "  ", std::nullopt, two00},
        {two00 + "b", std::nullopt, two00 + QChar(0x2026)},
        // A character outside the basic plane counts as two units, and is never cut in half.
        {QString(198, u'a') + QStringLiteral("😀"), std::nullopt, QString(198, u'a') + QStringLiteral("😀")},
        {QString(198, u'a') + QStringLiteral("😀x"), std::nullopt,
         QString(198, u'a') + QStringLiteral("😀") + QChar(0x2026)},
        {QString(199, u'a') + QStringLiteral("😀"), std::nullopt, QString(199, u'a') + QChar(0x2026)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReadLaterItem::previewOf(c.text, c.type), c.preview);
    }
    // The message has no text, so the item keeps the raw type [messageVideo]; turning it into a
    // label is left to shownPreview. The date is the message's own, while addedAt is the time
    // passed in.
    ChatMessageFields fields;
    fields.contentType = QStringLiteral("messageVideo");
    const ChatMessage message(5, 1700000123, 77, false, QString(), fields);
    const ReadLaterItem made = ReadLaterItem::fromMessage(5, QStringLiteral("Trips"), message, 1234);
    EXPECT_EQ(made, (ReadLaterItem{5, 77, "Trips", "[messageVideo]", 1700000123, 1234, false}));
    EXPECT_EQ(made.key(), "5:77");
}

TEST(ReadLaterItemFormat, WritesTheKeysInOrderAndReadsTheRulesOfEachField)
{
    const ReadLaterItem i{-100123, 1048576, "Say \"hi\"\n", "ü", 1700000000, 1700000000123, true};
    // QJsonObject sorts its keys, which would put addedAt first, so this order cannot come from
    // writing out such an object.
    EXPECT_EQ(i.toJsonText(),
              QByteArray("{\"chatId\":-100123,\"messageId\":1048576,\"chatTitle\":\"Say \\\"hi\\\"\\n\","
                         "\"preview\":\"ü\",\"date\":1700000000,\"addedAt\":1700000000123,\"read\":true}"));
    ReadLaterItem back;
    ASSERT_EQ(ReadLaterItem::fromJson(QJsonDocument::fromJson(i.toJsonText()).object(), &back),
              ReadLaterItem::Reading::Item);
    EXPECT_EQ(back.chatTitle, "Say \"hi\""); // trimmed on reading
    // The title is the one field that reading alters here, so putting it back lets the rest be
    // compared in one go.
    back.chatTitle = i.chatTitle;
    EXPECT_EQ(back, i);

    using R = ReadLaterItem::Reading;
    // An absent id or a value that is no object is Skipped, while an id, title or date of the
    // wrong type is Malformed, as is a null id. The read flag is more lenient: the string "true"
    // still gives an Item, unread. Absent optional fields become empty or 0, and an id of 1.9 is
    // read as 1.
    const struct {
        const char *json;
        R reading;
        ReadLaterItem item;
    } cases[] = {
        {R"({"chatId":1,"messageId":2,"read":"true"})", R::Item, {1, 2, "", "", 0, 0, false}},
        {R"({"chatId":1.9,"messageId":2,"chatTitle":" A ","addedAt":5})", R::Item, {1, 2, "A", "", 0, 5, false}},
        {R"({"chatId":1})", R::Skipped, {}},
        {R"({"messageId":2})", R::Skipped, {}},
        {R"(["not an object"])", R::Skipped, {}},
        {R"({"chatId":"1","messageId":2})", R::Malformed, {}},
        {R"({"chatId":1,"messageId":2,"chatTitle":7})", R::Malformed, {}},
        {R"({"chatId":1,"messageId":2,"date":"today"})", R::Malformed, {}},
        {R"({"chatId":1,"messageId":null})", R::Malformed, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonDocument doc = QJsonDocument::fromJson(c.json);
        // A case that is not an object comes wrapped in an array, and the array's first element is
        // what fromJson gets.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array().at(0));
        ReadLaterItem read;
        EXPECT_EQ(ReadLaterItem::fromJson(value, &read), c.reading);
        if (c.reading == R::Item) {
            EXPECT_EQ(read, c.item);
        }
    }
}

TEST_F(ReadLaterStoreTest, AddsNewestFirstRefusesDuplicatesAndKeepsTheListAcrossARestart)
{
    auto store = restart();
    QSignalSpy changed(store.get(), &ReadLaterStore::changed);
    EXPECT_TRUE(store->add(item(1, 10, 300)));
    EXPECT_TRUE(store->add(item(2, 20, 100)));
    EXPECT_TRUE(store->add(item(1, 11, 200)));
    // Within one run the order is that of the calls, last added first; the addedAt values 300, 100
    // and 200 do not count yet.
    EXPECT_EQ(keysOf(store->items()), (QList<QString>{"1:11", "2:20", "1:10"}));
    store->markRead(1, 10);
    // Already saved, also once read: nothing changes.
    EXPECT_FALSE(store->add(item(1, 10, 999)));
    // Three adds and one markRead make four signals; the refused add makes none.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(store->unreadCount(), 2);
    EXPECT_TRUE(store->contains(2, 20));
    EXPECT_FALSE(store->contains(2, 10));

    // After a restart the order follows addedAt, largest first.
    store = restart();
    EXPECT_EQ(keysOf(store->items()), (QList<QString>{"1:10", "1:11", "2:20"}));
    EXPECT_TRUE(store->items().first().read);
    EXPECT_EQ(store->items().at(1), item(1, 11, 200));
}

TEST_F(ReadLaterStoreTest, ChangesThatChangeNothingNeitherSaveNorNotify)
{
    auto store = restart();
    store->add(item(1, 10, 1, true));
    store->add(item(1, 11, 2));
    // A save would overwrite this marker, so finding it unchanged shows that the calls below wrote
    // nothing.
    prefs->setString(kKey, QStringLiteral("sentinel"));
    QSignalSpy changed(store.get(), &ReadLaterStore::changed);
    store->markRead(1, 10); // already read
    store->markRead(9, 9); // not saved
    store->remove(9, 9);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(prefs->getString(kKey), QStringLiteral("sentinel"));

    // A real removal saves the whole list from memory over the marker, which is why the next store
    // can read it.
    store->remove(1, 11);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(keysOf(restart()->items()), (QList<QString>{"1:10"}));
}

TEST_F(ReadLaterStoreTest, AStoredListWithBrokenElementsKeepsEveryGoodItemAndLosesNoneOnTheNextSave)
{
    prefs->setString(kKey, QStringLiteral(R"([{"chatId":1,"messageId":10,"preview":"one","addedAt":5},
        {"chatId":"2","messageId":20,"preview":"wrong type"},
        {"messageId":30},
        "text",
        {"chatId":3,"messageId":40,"addedAt":9}])"));
    auto store = restart();
    EXPECT_EQ(keysOf(store->items()), (QList<QString>{"3:40", "1:10"}));
    EXPECT_EQ(store->keptAside().size(), 3);

    store->add(item(4, 50, 20));
    const QJsonArray written = stored();
    // The three items come first, then the three elements set aside, in their stored order and
    // unchanged: the chat id at index 3 is still the string "2".
    ASSERT_EQ(written.size(), 6);
    EXPECT_EQ(written.at(3).toObject().value("chatId").toString(), "2");
    EXPECT_EQ(written.at(5).toString(), "text");
    // And they stay through another restart and save.
    store = restart();
    EXPECT_EQ(keysOf(store->items()), (QList<QString>{"4:50", "3:40", "1:10"}));
    store->remove(3, 40);
    EXPECT_EQ(stored().size(), 5);
}

TEST_F(ReadLaterStoreTest, AValueThatIsNotAListGivesAnEmptyListAndIsKeptBeforeItIsWrittenOver)
{
    // The first value does not parse; the second parses but is an object, not an array.
    for (const QString &value : {QStringLiteral("{not json"), QStringLiteral(R"({"chatId":1})")}) {
        SCOPED_TRACE(value.toStdString());
        // Cleared so that the second round cannot pass on the copy left by the first.
        prefs->remove(QString::fromLatin1(ReadLaterStore::kUnreadableKey));
        prefs->setString(kKey, value);
        auto store = restart();
        EXPECT_TRUE(store->items().isEmpty());
        store->add(item(1, 1, 1));
        EXPECT_EQ(stored().size(), 1);
        EXPECT_EQ(prefs->getString(QString::fromLatin1(ReadLaterStore::kUnreadableKey)), value);
    }
    // No value at all, or no preferences: empty, and nothing is written.
    ReadLaterStore unbound;
    EXPECT_TRUE(unbound.add(item(1, 1, 1)));
    EXPECT_EQ(unbound.items().size(), 1);
}
