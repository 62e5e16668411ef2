/*
 * Supplies sample messages for tests and views of the chat bubbles. Small helpers assemble
 * TDLib-style JSON, parse() turns it into messages through the real parser, and messages whose
 * state the JSON here does not carry are built directly or completed by hand. The list builders
 * wrap the messages in named entries, each with the context it should be shown in, and fill()
 * feeds entries to a list model. Pictures are referred to by file id: registerFiles() maps ids to
 * paths, and FixtureFiles::path() answers with them asynchronously, so it has to run before a
 * bubble asks for its picture.
 */
#include "bubble_fixtures.h"

#include "../stickers/sticker_fixtures.h"
#include "support/world/td_objects.h"
#include "tdlib/td_parse.h"

#include <QCoro/QCoroTimer>
#include <QImage>

#ifndef VESK_WORLD_MEDIA_DIR
// Has to be a string literal, since mediaFile() joins it to the slash by literal concatenation.
#define VESK_WORLD_MEDIA_DIR ""
#endif

QCoro::Task<std::optional<QString>> FixtureFiles::path(qint64 fileId)
{
    // Looked up before the wait, so a path registered during that millisecond is not seen by this
    // call.
    const QString p = paths.value(fileId);
    QTimer turn;
    turn.setSingleShot(true);
    // The one-millisecond timer puts the answer in a later turn of the event loop, even for an
    // unknown id. Callers therefore pass through their waiting state as they would with a real
    // download. It has to be running before it is awaited.
    turn.start(1);
    co_await turn;
    // An id that was not registered answers with no path rather than an empty one.
    if (p.isEmpty())
        co_return std::nullopt;
    co_return p;
}

namespace BubbleFixtures {

using td::entityType;
using td::formattedText;
using td::obj;

namespace {

QString mediaFile(const char *name) { return QStringLiteral(VESK_WORLD_MEDIA_DIR "/") + QLatin1String(name); }

// The id is narrowed to int, so file ids used in fixtures have to fit in one.
QJsonObject fileObject(qint64 id) { return td::file(int(id), 1000, QString(), false); }

// The format must agree with the file that registerFiles() maps to the same id, because the
// message states one and the path leads to the other. The sticker's own id is derived as fileId +
// 100, so stickers on different files differ in id while sharing one set.
QJsonObject stickerOf(qint64 fileId, const char *format, int width = 512, int height = 512)
{
    return obj("messageSticker",
               {{"sticker",
                 obj("sticker",
                     {{"id", td::int64(fileId + 100)},
                      {"set_id", td::int64(77)},
                      {"width", width},
                      {"height", height},
                      {"emoji", "🙂"},
                      {"format", obj(format)},
                      {"full_type", obj("stickerFullTypeRegular")},
                      {"sticker", fileObject(fileId)}})},
                {"is_premium", false}});
}

// The same file object is passed in both file places, so one registered path serves them both. The
// width and height are what the message claims and need not match the picture on disk, which lets
// one photo stand in for many shapes.
QJsonObject photo(qint64 fileId, int w, int h, const QJsonObject &caption = {})
{
    return td::photoContent(fileObject(fileId), fileObject(fileId), w, h, caption);
}

// Offsets and lengths count UTF-16 units, as TDLib entities and QString indexes both do. An emoji
// outside the basic plane therefore takes two.
td::Entity e(int offset, int length, const char *type, QJsonObject fields = {})
{
    return {offset, length, entityType(type, std::move(fields))};
}

// Fills in a peer title where the context has none, and leaves a title set by the caller alone.
// Entries built without this helper must set their own if they need one.
Entry single(const QString &name, ChatMessagePtr m, BubbleContext context = {})
{
    if (context.peerTitle.isEmpty())
        context.peerTitle = QStringLiteral("Ann Lee");
    return {name, {std::move(m)}, context};
}

BubbleContext group()
{
    BubbleContext c;
    c.chatKind = BubbleContext::Group;
    c.peerTitle = QStringLiteral("Weekend hikers");
    return c;
}

} // namespace

void registerFiles(FixtureFiles &files)
{
    files.paths.insert(kPhotoFile, mediaFile("photo.jpg"));
    files.paths.insert(kStickerFile, mediaFile("sticker.webp"));
    files.paths.insert(kVideoThumbFile, mediaFile("photo_thumb.jpg"));
    files.paths.insert(kTgsFile, StickerFixtures::tgsFile());
    // The custom emoji reuses the static sticker's picture under its own file id.
    files.paths.insert(kCustomEmojiFile, mediaFile("sticker.webp"));
    const QString webm = StickerFixtures::webmFile();
    // If no video sticker file is available the id stays unregistered, so FixtureFiles::path()
    // reports no path for it and the entry can still be built.
    if (!webm.isEmpty())
        files.paths.insert(kWebmFile, webm);
}

// The reply to a custom emoji lookup. Its custom_emoji_id has to equal the one in the gallery's
// custom emoji text, and its file id the one in registerFiles(); if either drifts, the emoji no
// longer resolves to a picture.
QJsonObject customEmojiAnswer()
{
    return obj(
        "stickers",
        {{"stickers",
          QJsonArray{obj("sticker",
                         {{"id", td::int64(1)},
                          {"format", obj("stickerFormatWebp")},
                          {"sticker", fileObject(kCustomEmojiFile)},
                          {"full_type",
                           obj("stickerFullTypeCustomEmoji",
                               {{"custom_emoji_id", td::int64(kCustomEmojiId)}, {"needs_repainting", false}})}})}}});
}

// Sender 1 stands for the own side and 2 for the peer, in chat 10, the same chat the directly
// built messages use.
QJsonObject message(qint64 id, bool outgoing, const QJsonObject &content, int date)
{
    return obj("message",
               {{"id", id},
                {"sender_id", td::senderUser(outgoing ? 1 : 2)},
                {"chat_id", 10},
                {"is_outgoing", outgoing},
                {"date", date},
                {"content", content}});
}

ChatMessagePtr parse(const QJsonObject &object)
{
    ChatMessagePtr m = TDParse::message(object);
    // Callers change fields on the result without checking it, so a fixture that fails to parse
    // has to stop here with a clear error.
    if (!m)
        throw std::runtime_error("fixture message did not parse");
    return m;
}

// Order matters at the start: mixed() takes the entries at positions 1 and 2 as its plain texts,
// so the service line must stay first and the two texts right after it.
QList<Entry> gallery()
{
    QList<Entry> list;
    // Counts up before each use, so ids here begin at 101. The other builders start at 1000, 2000,
    // 3000 and 4000, which keeps their ids apart when several lists go into one model.
    qint64 id = 100;
    auto text = [&](bool outgoing, const QString &body, const QList<td::Entity> &entities = {}) {
        return parse(message(++id, outgoing, td::textContent(formattedText(body, entities))));
    };

    list.append(
        {QStringLiteral("service"),
         {parse(message(++id, false, td::serviceContent("messageChatChangeTitle", {{"title", "Weekend hikers"}})))},
         {}});
    list.append(single("text", text(false, QStringLiteral("Are we still on for Saturday? The forecast looks good."))));
    {
        BubbleContext read;
        read.isRead = true;
        list.append(single("outgoing read", text(true, QStringLiteral("Yes! Meet at 8 at the trailhead.")), read));
    }
    {
        const QString body = QStringLiteral("bold italic underline strike code url mention #tag $USD /start mail@x.org "
                                            "+1 555 0100 link 4111111111111111");
        // Finds the first occurrence, so a word must be in the body and must not appear earlier
        // inside another word.
        auto at = [&](const char *word) { return int(body.indexOf(QLatin1String(word))); };
        list.append(single(
            "entities",
            text(false, body,
                 {e(at("bold"), 4, "textEntityTypeBold"), e(at("italic"), 6, "textEntityTypeItalic"),
                  e(at("underline"), 9, "textEntityTypeUnderline"), e(at("strike"), 6, "textEntityTypeStrikethrough"),
                  e(at("code"), 4, "textEntityTypeCode"), e(at("url"), 3, "textEntityTypeUrl"),
                  e(at("mention"), 7, "textEntityTypeMentionName", {{"user_id", 2}}),
                  e(at("#tag"), 4, "textEntityTypeHashtag"), e(at("$USD"), 4, "textEntityTypeCashtag"),
                  e(at("/start"), 6, "textEntityTypeBotCommand"), e(at("mail@"), 10, "textEntityTypeEmailAddress"),
                  e(at("+1 555"), 10, "textEntityTypePhoneNumber"),
                  e(at("link"), 4, "textEntityTypeTextUrl", {{"url", "https://example.org"}}),
                  e(at("4111"), 16, "textEntityTypeBankCardNumber")})));
    }
    // The hidden part starts after "The ending: ", which is 12 units long, and its 30 units stop
    // just before the final period.
    list.append(single("spoiler",
                       text(false, QStringLiteral("The ending: everyone was a ghost all along."),
                            {e(12, 30, "textEntityTypeSpoiler")})));
    {
        // "Try this:" and its line break take 10 units. The code is 18 units, a line break and an
        // indented line of 11, together 30, so the break after it and the closing words stay
        // outside the block. Changing the sample means counting again.
        const QString body = QStringLiteral("Try this:\nfor (auto &x : xs)\n    use(x);\nthen build.");
        list.append(
            single("pre with language", text(true, body, {e(10, 30, "textEntityTypePreCode", {{"language", "cpp"}})})));
    }
    {
        // Offset 11 skips "She wrote: ", and 40 units cover the quoted sentence with its period,
        // leaving "Lovely." as ordinary text after the quote.
        const QString body = QStringLiteral("She wrote: The mountains are calling and I must go. Lovely.");
        list.append(single("quote", text(false, body, {e(11, 40, "textEntityTypeBlockQuote")})));
    }
    {
        QString lines;
        for (int i = 1; i <= 10; ++i)
            lines += QStringLiteral("Line %1 of a long quote\n").arg(i);
        // Drops the last line break, so that the quote does not end in an empty eleventh line.
        lines.chop(1);
        list.append(single("expandable quote",
                           text(false, lines, {e(0, int(lines.size()), "textEntityTypeExpandableBlockQuote")})));
    }
    list.append(single("emoji only", text(true, QStringLiteral("🏔️ 🥾 ☀️"))));
    // The emoji begins after the 7 units of "Summit " and is a surrogate pair, hence the length of
    // 2.
    list.append(single("custom emoji",
                       text(false, QStringLiteral("Summit 🙂 reached"),
                            {e(7, 2, "textEntityTypeCustomEmoji", {{"custom_emoji_id", td::int64(kCustomEmojiId)}})})));
    list.append(
        single("photo with caption",
               parse(message(++id, false,
                             photo(kPhotoFile, 800, 600, formattedText(QStringLiteral("View from the ridge")))))));
    {
        // The JSON from message() has no reactions, so they are set on the parsed message.
        auto m = parse(message(++id, true, photo(kPhotoFile, 600, 800)));
        m->reactions = {MessageReaction{QStringLiteral("❤️"), 0, 3, true},
                        MessageReaction{QStringLiteral("👍"), 0, 1, false}};
        list.append(single("photo with reactions", m));
    }
    {
        auto m = parse(message(++id, true, photo(kPhotoFile, 800, 600)));
        // The sending state is likewise set by hand, with the progress stopped at 0.4 so the
        // bubble holds still halfway.
        m->isSending = true;
        m->uploadProgress = 0.4;
        list.append(single("uploading photo", m));
    }
    list.append(single(
        "video",
        parse(message(++id, false, td::videoContent(fileObject(900), fileObject(kVideoThumbFile), 65, 1280, 720)))));
    list.append(single("static sticker", parse(message(++id, false, stickerOf(kStickerFile, "stickerFormatWebp")))));
    list.append(single("animated sticker", parse(message(++id, true, stickerOf(kTgsFile, "stickerFormatTgs")))));
    list.append(single("video sticker", parse(message(++id, false, stickerOf(kWebmFile, "stickerFormatWebm")))));
    list.append(single("dice", parse(message(++id, true, obj("messageDice", {{"emoji", "🎲"}, {"value", 5}})))));
    {
        auto m = text(false, QStringLiteral("Who brings the map?"));
        // The JSON names the sender by id alone. The name, role, premium mark and accent colour of
        // the name line are put in here, and the group context goes with them.
        m->senderName = QStringLiteral("Bo Chen");
        m->senderRole = MemberRole::admin;
        m->senderIsPremium = true;
        m->senderAccentColorId = 2;
        list.append(single("group with name line", m, group()));
    }
    {
        auto m = text(true, QStringLiteral("Trail closed today."));
        // A count above ten thousand, together with the edited mark, gives the meta line its
        // longer form to fit.
        m->viewCount = 12345;
        m->isEdited = true;
        BubbleContext channel;
        channel.chatKind = BubbleContext::Channel;
        channel.peerTitle = QStringLiteral("Park news");
        list.append(single("channel post", m, channel));
    }
    {
        auto m = text(true, QStringLiteral("This one did not go out."));
        m->isFailed = true;
        BubbleContext tail;
        tail.isRepeatTail = true;
        list.append(single("failed, repeat tail", m, tail));
    }
    {
        auto m = text(false, QStringLiteral("Nos vemos el sábado."));
        m->translationText = QStringLiteral("See you on Saturday.");
        list.append(single("translation", m));
    }
    list.append(single("document",
                       parse(message(++id, false,
                                     td::documentContent(fileObject(901), QStringLiteral("route.gpx"),
                                                         QStringLiteral("application/gpx+xml"))))));
    return list;
}

QList<Entry> filesAndPlayers()
{
    QList<Entry> list;
    qint64 id = 3000;
    // An hour before now, so these entries carry a current date and their time label differs from
    // run to run.
    const qint64 date = QDateTime::currentSecsSinceEpoch() - 3600;
    auto make = [&](bool outgoing, const QString &text, ChatMessageFields fields = {}) {
        return std::make_shared<ChatMessage>(10, date, ++id, outgoing, text, std::move(fields));
    };
    // The text repeats the file name, which the bubble treats as having no caption. The next entry
    // has a text of its own and does get one.
    list.append(single(
        "document",
        make(false, QStringLiteral("lake-loop-map.pdf"),
             {.document = MessageDocument{QStringLiteral("lake-loop-map.pdf"), 2400000, TdFileRef{911}, false}})));
    list.append(single("own document, downloaded",
                       make(true, QStringLiteral("Route for Saturday"),
                            {.document = MessageDocument{QStringLiteral("route.gpx"), 48213, TdFileRef{912}, true}})));
    // Rising then falling 5-bit samples, packed from the lowest bit up.
    QByteArray waveform(40, 0);
    for (int i = 0; i < 64; ++i) {
        // Climbs from 0 to 31, the largest 5-bit value, and comes back down to 0.
        const int value = i < 32 ? i : 63 - i;
        // Bit b of sample i goes to position 5 * i + b. Sample 3 has the value 3, so it sets
        // positions 15 and 16: the top bit of byte 1 and the lowest bit of byte 2. Samples do
        // cross byte borders, which is why the byte is worked out for each bit.
        for (int bit = 0; bit < 5; ++bit) {
            if (value & (1 << bit))
                waveform[(i * 5 + bit) / 8] = char(waveform[(i * 5 + bit) / 8] | (1 << ((i * 5 + bit) % 8)));
        }
    }
    list.append(single("voice note",
                       make(false, QStringLiteral("[Voice]"), {.voice = MessageVoice{TdFileRef{913}, 42, waveform}})));
    // The waveform is left out here, so the player has to cope without samples.
    list.append(single("own voice note, no waveform",
                       make(true, QStringLiteral("[Voice]"), {.voice = MessageVoice{TdFileRef{914}, 7}})));
    list.append(
        single("music",
               make(false, QStringLiteral("[Music]"),
                    {.music = MessageMusic{QStringLiteral("Morning on the Ridge"), QStringLiteral("The Trail Band"),
                                           TdFileRef{kPhotoFile}, TdFileRef{915}, 245}})));
    {
        // The counterpart of the track above: no performer and no cover, so the title has to stand
        // alone.
        auto m
            = make(true, QStringLiteral("[Music]"),
                   {.music = MessageMusic{QStringLiteral("Campfire"), std::nullopt, std::nullopt, TdFileRef{916}, 61}});
        m->reactions = {MessageReaction{QStringLiteral("🔥"), 0, 3, true}};
        list.append(single("own music with reactions", m));
    }
    return list;
}

QList<Entry> blocksAndCards()
{
    QList<Entry> list;
    qint64 id = 2000;
    const qint64 date = QDateTime::currentSecsSinceEpoch() - 3600;
    auto make = [&](bool outgoing, const QString &text, ChatMessageFields fields = {}) {
        return std::make_shared<ChatMessage>(10, date, ++id, outgoing, text, std::move(fields));
    };
    BubbleContext channel;
    channel.chatKind = BubbleContext::Channel;
    channel.peerTitle = QStringLiteral("Park news");
    // Comments need this flag and a count above zero. The post with buttons below supplies the
    // count.
    channel.showComments = true;

    {
        auto m = make(false, QStringLiteral("Sounds good, see you there."), {.replyToMessageId = qint64(101)});
        m->replyToSenderName = QStringLiteral("Bo Chen");
        // One day before the reply itself, so the quoted message has a different date from the
        // bubble around it.
        m->replyToDate = date - 86400;
        m->replyToText = QStringLiteral(
            "Are we still on for Saturday? The forecast looks good, but the north trail may be muddy after the rain.");
        list.append(single("reply", m));
    }
    {
        // The quoted message has a sender but no date here, and the forward line is shown above
        // the reply.
        auto m = make(true, QStringLiteral("Forwarding the route notes."), {.replyToMessageId = qint64(102)});
        m->forwardSenderName = QStringLiteral("Trail Club");
        m->replyToSenderName = QStringLiteral("Ann Lee");
        m->replyToText = QStringLiteral("Send me the notes?");
        list.append(single("forwarded reply", m));
    }
    {
        MessageLinkPreview preview;
        preview.url = QStringLiteral("https://example.org/ridge");
        preview.displayUrl = QStringLiteral("example.org/ridge");
        preview.siteName = QStringLiteral("Example Trails");
        preview.title = QStringLiteral("Ridge walk in the early light");
        preview.description = QStringLiteral("Seven kilometres along the ridge, with views of both valleys.");
        preview.image = TdFileRef{kPhotoFile};
        preview.imageWidth = 1000;
        preview.imageHeight = 500;
        preview.type = QStringLiteral("linkPreviewTypePhoto");
        list.append(single("large photo preview",
                           make(false, QStringLiteral("Look: https://example.org/ridge"), {.linkPreview = preview})));
        // The same preview object is changed and used again, so the first entry has to be built
        // before this point. The picture stays 1000 x 500: as a photo it may fill the card's
        // width, as an article without the large flag it gets the small size.
        preview.type = QStringLiteral("linkPreviewTypeArticle");
        preview.showMediaAboveDescription = true;
        preview.video = TdFileRef{900};
        preview.title = QStringLiteral("A short film of the route");
        list.append(single("small video preview, media first",
                           make(true, QStringLiteral("And the film"), {.linkPreview = preview})));
    }
    {
        RichMessageBlock formula;
        formula.expression = QStringLiteral("E = mc^2 + \\frac{a}{b}");
        RichMessageBlock table;
        table.caption = QStringLiteral("Distances");
        auto cell = [](const char *text, bool header = false) {
            return RichMessageTableCell{QString::fromUtf8(text), {}, header};
        };
        // The last row has one cell out of three, so richBlocks() has to pad it. The header row is
        // flagged cell by cell.
        table.rows = {{cell("Trail", true), cell("km", true), cell("Climb", true)},
                      {cell("North ridge"), cell("7.2"), cell("410 m")},
                      {cell("Lake loop")}};
        list.append(single("formula and table",
                           make(false, QStringLiteral("Numbers for Saturday:"), {.richBlocks = {formula, table}})));
    }
    {
        MessageButton url{QStringLiteral("Open map"), QStringLiteral("inlineKeyboardButtonTypeUrl"),
                          QStringLiteral("https://example.org/map")};
        MessageButton callback{QStringLiteral("I'm in"), QStringLiteral("inlineKeyboardButtonTypeCallback"),
                               std::nullopt, QStringLiteral("join")};
        MessageButton later{QStringLiteral("Maybe next time"), QStringLiteral("inlineKeyboardButtonTypeCallback"),
                            std::nullopt, QStringLiteral("later")};
        // Two rows of different length: a link beside a callback, then one callback with a row to
        // itself.
        auto m = make(false, QStringLiteral("Saturday hike: who is coming?"),
                      {.buttonRows = {{url, callback}, {later}}, .commentCount = 5});
        list.append(single("channel post with buttons", m, channel));
    }
    {
        auto m = make(true, QStringLiteral("route.gpx"),
                      {.document = MessageDocument{QStringLiteral("route.gpx"), 48213, TdFileRef{901}, false}});
        list.append(single("file", m));
        auto captioned
            = make(false, QStringLiteral("The printable map for the lake loop."),
                   {.document = MessageDocument{QStringLiteral("lake-loop-map.pdf"), 2400000, TdFileRef{902}, false}});
        list.append(single("file with caption", captioned));
        // Outgoing and sending together, which is what makes a file card show its upload state.
        auto sending = make(true, QStringLiteral("photos.zip"),
                            {.document = MessageDocument{QStringLiteral("photos.zip"), 73400320, TdFileRef{903}, false},
                             .isSending = true});
        sending->uploadProgress = 0.35;
        list.append(single("uploading file", sending));
    }
    {
        MessageChecklist checklist;
        checklist.title = QStringLiteral("Packing list");
        checklist.tasks = {{1, QStringLiteral("Water, two litres each"), true},
                           {2, QStringLiteral("Rain jacket"), false},
                           {3, QStringLiteral("Map and compass, in case the phones run out of battery"), false}};
        list.append(single("checklist", make(false, QString(), {.checklist = checklist})));
        // The first checklist entry is already built, so clearing the title and switching marking
        // off affects the second one alone. With no title the card falls back to its generic one.
        checklist.title.clear();
        checklist.canMarkTasksAsDone = false;
        list.append(single("own checklist, untitled", make(true, QString(), {.checklist = checklist})));
    }
    {
        MessageLocation venue{46.5586, 8.5612, QStringLiteral("Trailhead parking"),
                              QStringLiteral("Furkastrasse 12, 3999 Oberwald")};
        list.append(single("venue", make(false, QString(), {.location = venue})));
        // No venue title and an empty address, so the card has just its generic title to show,
        // with reactions below it.
        auto pinned = make(true, QString(), {.location = MessageLocation{46.56, 8.56, std::nullopt, QString()}});
        pinned->reactions = {MessageReaction{QStringLiteral("👍"), 0, 2, true}};
        list.append(single("location with reactions", pinned));
    }
    // This call and the next have the same discard reason and no duration. The outgoing flag alone
    // makes one read as missed, with the alarm, and the other as not answered.
    list.append(single(
        "missed call, callee",
        make(false, QString(), {.isCall = true, .callDiscardReason = QStringLiteral("callDiscardReasonMissed")})));
    list.append(single(
        "missed call, caller",
        make(true, QString(), {.isCall = true, .callDiscardReason = QStringLiteral("callDiscardReasonMissed")})));
    // 3725 seconds reach the form with hours, 01:02:05.
    list.append(
        single("video call", make(false, QString(), {.isCall = true, .callIsVideo = true, .callDuration = 3725})));
    {
        // Parsed from JSON and not built with make(), so it takes the date of message() rather
        // than the hour-old one.
        auto m = parse(message(++id, false, stickerOf(kStickerFile, "stickerFormatWebp")));
        m->reactions = {MessageReaction{QStringLiteral("🔥"), 0, 4, false}};
        list.append(single("sticker with reactions", m));
    }
    return list;
}

QList<Entry> albums()
{
    struct Shape {
        const char *name;
        QList<std::pair<int, int>> sizes;
    };
    // These sizes are the ones whose cells and heights the album layout tests work out for a 412
    // wide mosaic, so what is drawn can be compared with those numbers.
    const QList<Shape> shapes = {
        {"two squares", {{1000, 1000}, {1000, 1000}}},
        {"two wide", {{1920, 1080}, {1920, 1080}}},
        {"three squares", {{1000, 1000}, {1000, 1000}, {1000, 1000}}},
        {"four squares", {{1000, 1000}, {1000, 1000}, {1000, 1000}, {1000, 1000}}},
        {"tall and two wide", {{1080, 1920}, {1920, 1080}, {1920, 1080}}},
        {"five squares", QList<std::pair<int, int>>(5, {1000, 1000})},
        {"ten squares", QList<std::pair<int, int>>(10, {1000, 1000})},
    };
    QList<Entry> list;
    qint64 id = 1000;
    for (const auto &shape : shapes) {
        Entry entry;
        entry.name = QString::fromLatin1(shape.name);
        for (const auto &[w, h] : shape.sizes) {
            ++id;
            entry.messages.append(parse(message(id, id % 2 == 0, photo(kPhotoFile, w, h))));
        }
        list.append(entry);
    }
    return list;
}

QList<Entry> albumForms()
{
    QList<Entry> list;
    qint64 id = 4000;
    {
        Entry twelve{QStringLiteral("group album of twelve"), {}, group()};
        // Two more than the ten cells one album layout gives out, so this entry goes past that
        // limit.
        for (int i = 0; i < 12; ++i) {
            // The heights grow by 50 from 800, so the photos run from wider than tall, through a
            // square at the fifth, to 1350 at the last. The third item is a video and the second
            // carries the caption, which therefore has to be found away from the first message.
            const QJsonObject content = i == 2
                ? td::videoContent(fileObject(900), fileObject(kVideoThumbFile), 12, 1280, 720)
                : photo(kPhotoFile, 1000, 800 + 50 * i,
                        i == 1 ? formattedText(QStringLiteral("The second carries the caption")) : QJsonObject{});
            // Messages are a minute apart, so the last is 11 minutes after the first and the
            // choice of the shown time makes a difference.
            auto m = parse(message(++id, false, content, 1700000000 + 60 * i));
            m->senderName = QStringLiteral("Dana Park");
            // Just the first message is a reply, so the album's reply header has to come from it.
            if (i == 0) {
                m->replyToMessageId = qint64(101);
                m->replyToSenderName = QStringLiteral("Bo Chen");
                m->replyToText = QStringLiteral("Photos from the ridge?");
            }
            twelve.messages.append(m);
        }
        list.append(twelve);
    }
    {
        const qint64 date = 1700000000;
        auto make = [&](const QString &text, ChatMessageFields fields) {
            return std::make_shared<ChatMessage>(10, date, ++id, false, text, std::move(fields));
        };
        // An album without pictures, a document and a track, so it cannot be laid out as a photo
        // mosaic. The document's text differs from its file name and serves as the caption.
        Entry files{QStringLiteral("file group"), {}, {}};
        files.context.peerTitle = QStringLiteral("Ann Lee");
        files.messages.append(
            make(QStringLiteral("Both for the trip"),
                 {.document = MessageDocument{QStringLiteral("lake-loop-map.pdf"), 2400000, TdFileRef{921}, false}}));
        files.messages.append(make(QStringLiteral("[Music]"),
                                   {.music = MessageMusic{QStringLiteral("Campfire"), QStringLiteral("The Trail Band"),
                                                          std::nullopt, TdFileRef{922}, 125}}));
        list.append(files);
    }
    {
        Entry own{QStringLiteral("own pair"), {}, {}};
        // The read mark sits in the entry's context, so it holds for the whole pair and not for
        // one message.
        own.context.isRead = true;
        for (int i = 0; i < 2; ++i)
            own.messages.append(parse(message(++id, true, photo(kPhotoFile, 1000, 1000))));
        list.append(own);
    }
    return list;
}

QList<Entry> mixed(int n)
{
    // The gallery is built once and its entries are copied below. The copies hold the same message
    // pointers, so a change to one repeated message shows in all its repeats.
    const QList<Entry> kinds = gallery();
    QList<Entry> list;
    for (int i = 0; i < n; ++i) {
        // Rows divisible by three walk through the gallery and the others alternate between its
        // two plain texts. For n = 6 the positions are 0, 2, 1, 3, 1, 2. As the gallery has 23
        // entries and 3 does not divide that, 69 rows are enough to show each kind.
        Entry entry = kinds[i % kinds.size()];
        // Mostly text, as transcripts are.
        if (i % 3 != 0)
            entry = kinds[1 + (i % 2)];
        list.append(entry);
    }
    return list;
}

// Appends to what the model already holds. An entry must have at least one message, since the
// single case takes the first without checking. The number of messages alone decides between a
// bubble and an album.
void fill(BubbleListModel &model, const QList<Entry> &entries)
{
    for (const auto &entry : entries) {
        if (entry.messages.size() > 1)
            model.appendAlbum(entry.messages, entry.context);
        else
            model.append(entry.messages.first(), entry.context);
    }
}

} // namespace BubbleFixtures
