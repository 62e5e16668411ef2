// The standard world's bot with web-app buttons (conversation_world.h).
#include "conversation_world.h"

#include "world_builder.h"
#include "world_ids.h"

namespace {

QJsonObject inlineButton(const QString &text, const QJsonObject &type)
{
    return td::obj("inlineKeyboardButton", {{"text", text}, {"type", type}});
}

QJsonObject keyboardButton(const QString &text, const QJsonObject &type)
{
    return td::obj("keyboardButton", {{"text", text}, {"type", type}});
}

// A message spec with the arcade bot as its sender; the caller may still add a reply markup before
// handing it to the builder.
WorldBuilder::MessageSpec fromBot(const QJsonObject &content)
{
    WorldBuilder::MessageSpec m;
    m.senderUserId = world::kArcadeBot;
    m.content = content;
    return m;
}

} // namespace

void addArcadeBot(WorldBuilder &b)
{
    using namespace world;
    WorldBuilder::UserSpec bot;
    bot.id = kArcadeBot;
    bot.firstName = QStringLiteral("Pocket Arcade");
    bot.username = QStringLiteral("pocket_arcade_bot");
    bot.bot = true;
    b.addUser(bot);
    b.addPrivateChat(kArcadeBot);

    WorldBuilder::MessageSpec start;
    // The opening command comes from the signed-in user, unlike the messages after it, so the chat
    // reads as one where the bot has already been started.
    start.senderUserId = b.meUserId();
    start.content = td::textContent(td::formattedText(QStringLiteral("/start")));
    b.addMessage(kArcadeBotChat, start);

    WorldBuilder::MessageSpec menu = fromBot(td::textContent(td::formattedText(QStringLiteral("Pick a game"))));
    // A keyboard is an array of rows and each row an array of buttons. Here each button has a row
    // of its own, whereas the inline keyboard further down puts both buttons in one row.
    menu.replyMarkup = td::obj(
        "replyMarkupShowKeyboard",
        {{"rows",
          QJsonArray{QJsonArray{keyboardButton(QStringLiteral("Open the shop"),
                                               td::obj("keyboardButtonTypeWebApp",
                                                       {{"url", QStringLiteral("https://arcade.example/shop")}}))},
                     QJsonArray{keyboardButton(QStringLiteral("High scores"), td::obj("keyboardButtonTypeText"))}}},
         {"resize_keyboard", true}});
    b.addMessage(kArcadeBotChat, menu);

    // The entities below give offset and length in this text. The first link starts at 17 and is
    // 36 long, ending at 53; the eight characters of ", news: " put the second at 61, with length
    // 23. Any change to the wording must move these numbers too, or the links would cover the
    // wrong characters.
    const QString links
        = QStringLiteral("Play in the app: https://t.me/pocket_arcade_bot/tetra, news: https://t.me/daily_news");
    b.addMessage(
        kArcadeBotChat,
        fromBot(td::textContent(td::formattedText(
            links, {{17, 36, td::entityType("textEntityTypeUrl")}, {61, 23, td::entityType("textEntityTypeUrl")}}))));

    // Added last, so the message with the inline keyboard is the newest of the chat.
    WorldBuilder::MessageSpec play = fromBot(td::textContent(td::formattedText(QStringLiteral("Tetra is ready"))));
    const QJsonArray row{inlineButton(QStringLiteral("Play Tetra"),
                                      td::obj("inlineKeyboardButtonTypeWebApp",
                                              {{"url", QStringLiteral("https://arcade.example/tetra")}})),
                         inlineButton(QStringLiteral("Rules"),
                                      td::obj("inlineKeyboardButtonTypeUrl",
                                              {{"url", QStringLiteral("https://arcade.example/rules")}}))};
    // Appended, not braced: clang takes "QJsonArray{row}" for a copy of the row.
    QJsonArray rows;
    rows.append(row);
    play.replyMarkup = td::obj("replyMarkupInlineKeyboard", {{"rows", rows}});
    b.addMessage(kArcadeBotChat, play);
}
