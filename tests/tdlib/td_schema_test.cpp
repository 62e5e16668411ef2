/*
 * Checks the checks of the fake TDLib that other tests rely on. A request can be handed to
 * checkSchema directly, which returns its complaints, or be sent through TdBindings, where
 * complaints collect in the shared control object until a test takes them. A second check compares
 * large ids in requests with those the fake has sent out.
 */
#include "support/fake_td.h"
#include "tdlib/td_bindings.h"

#include <QJsonArray>
#include <gtest/gtest.h>

TEST(TdSchemaCheck, AcceptsValidRequests)
{
    FakeTdControl &fake = fakeTd();
    // @extra is no field of getOption but TDLib's own marker for matching answers to requests, so
    // it has to pass.
    EXPECT_EQ(fake.checkSchema(QJsonObject{{"@type", "getOption"}, {"name", "version"}, {"@extra", "x"}}),
              QStringList{});
    // Objects inside the request are checked against their own class, here down to the proxy type
    // two levels below.
    const QJsonObject proxy{{"@type", "addProxy"},
                            {"proxy",
                             QJsonObject{{"@type", "proxy"},
                                         {"server", "127.0.0.1"},
                                         {"port", 1080},
                                         {"type", QJsonObject{{"@type", "proxyTypeSocks5"}}}}},
                            {"enable", true}};
    EXPECT_EQ(fake.checkSchema(proxy), QStringList{});
}

TEST(TdSchemaCheck, RejectsUnknownClassesAndFields)
{
    FakeTdControl &fake = fakeTd();
    const QStringList unknownClass = fake.checkSchema(QJsonObject{{"@type", "getEverything"}});
    ASSERT_FALSE(unknownClass.isEmpty());
    EXPECT_TRUE(unknownClass.join('\n').contains("Failed to parse JSON object as TDLib request"))
        << unknownClass.join('\n').toStdString();
    EXPECT_TRUE(unknownClass.join('\n').contains("unknown TDLib class \"getEverything\""));

    // TDLib's parser drops unknown fields silently; the declarations catch them.
    const QStringList unknownField = fake.checkSchema(QJsonObject{{"@type", "getOption"}, {"nmae", "version"}});
    // Exactly one complaint, which shows that TDLib's parser accepted the request and the
    // declarations alone caught the misspelling.
    EXPECT_EQ(unknownField, QStringList{"getOption: class \"getOption\" has no field \"nmae\""});

    const QStringList nested = fake.checkSchema(QJsonObject{{"@type", "setChatTitle"},
                                                            {"chat_id", 1},
                                                            {"title", "x"},
                                                            {"extra", QJsonArray{QJsonObject{{"@type", "nope"}}}}});
    // The check goes on inside a field it has already refused: setChatTitle has no field extra,
    // and the object in its array has an unknown class, which makes two complaints.
    EXPECT_EQ(nested.size(), 2) << nested.join('\n').toStdString();

    // A mistyped field is refused by TDLib's own parser.
    EXPECT_FALSE(fake.checkSchema(QJsonObject{{"@type", "getChat"}, {"chat_id", QJsonObject{}}}).isEmpty());
}

TEST(TdSchemaCheck, RequestsThatReachTheStandInAreChecked)
{
    FakeTdControl &fake = fakeTd();
    auto bindings = TdBindings::open();
    bindings->send(bindings->createClientId(), R"({"@type":"getOption","name":"version"})");
    // Taking the list also empties it, so the count at the end covers just the two bad requests
    // that follow.
    EXPECT_EQ(fake.takeSchemaViolations(), QStringList{});
    bindings->send(bindings->createClientId(), R"({"@type":"getOption","value":"version"})");
    // Goes through execute where the others use send, since both ways into the fake have to be
    // checked.
    bindings->execute(R"({"@type":"setLogVerbosityLevel","level":1})");
    // Taken here, so that the check does not fail this test at its end.
    EXPECT_EQ(fake.takeSchemaViolations().size(), 2);
}

// Over a world, an int64 id above 2^53 that the stand-in never sent, or sent back as a
// number, is an id that lost its digits; smaller ids and ids it sent pass.
TEST(TdSchemaCheck, RoundedIdsOverTheWorldAreCaught)
{
    FakeTdControl &fake = fakeTd();
    fake.world().load(QJsonObject{
        {"me_user_id", 1}, {"users", QJsonArray{QJsonObject{{"@type", "user"}, {"id", 1}, {"first_name", "Me"}}}}});
    auto bindings = TdBindings::open();
    const int client = bindings->createClientId();
    // This update is what makes the two long ids known: ids count as sent wherever they occur in
    // it, also inside the sticker set.
    fake.push(client,
              QJsonObject{{"@type", "updateDefaultBackground"},
                          {"custom_emoji_id", "5368324170671202286"},
                          {"sticker_set", QJsonObject{{"@type", "stickerSet"}, {"id", "5368324170671300100"}}}});
    const auto ask = [&](const char *request) { bindings->send(client, request); };
    // Both ids pass: the first was sent above, and 77 was not but is far below 2^53, where a
    // double loses nothing.
    ask(R"({"@type":"getCustomEmojiStickers","custom_emoji_ids":["5368324170671202286","77"]})");
    ask(R"({"@type":"getStickerSet","set_id":"5368324170671300100"})");
    // This is the emoji id after a trip through a double, which at this size can hold only
    // multiples of 1024.
    ask(R"({"@type":"getCustomEmojiStickers","custom_emoji_ids":["5368324170671202304"]})");
    // The right digits, but as a JSON number; the report shows them already rounded to
    // 5368324170671202304.
    ask(R"({"@type":"getCustomEmojiStickers","custom_emoji_ids":[5368324170671202286]})");
    ask(R"({"@type":"getStickerSet","set_id":"5368324170671300096"})");
    const QStringList found = fake.takeUnknownIds();
    EXPECT_EQ(found,
              (QStringList{"getCustomEmojiStickers custom_emoji_ids 5368324170671202304 (never sent)",
                           "getCustomEmojiStickers custom_emoji_ids 5368324170671202304 (as a number)",
                           "getStickerSet set_id 5368324170671300096 (never sent)"}));
    fake.takeUnscripted();
    // An entry left in this list would fail the test at its end.
    fake.takeSchemaViolations();
}
