// The scripted account that signed-in tests and run-scripted.sh use.
#include "conversation_world.h"
#include "forum_world.h"
#include "world_builder.h"
#include "world_ids.h"

using namespace world;
using B = WorldBuilder;

namespace {

// Text goes through fromUtf8, so names may hold non-ASCII characters, and the strings are copied,
// so the pointers need not outlive the call. The flags (premium, photo, contact and so on) keep
// the defaults of UserSpec until the caller sets them.
B::UserSpec user(qint64 id, const char *first, const char *last, const char *username = "")
{
    B::UserSpec u;
    u.id = id;
    u.firstName = QString::fromUtf8(first);
    u.lastName = QString::fromUtf8(last);
    u.username = QString::fromUtf8(username);
    return u;
}

// Fills in just the user sender and the content. Callers that need a reply target, reactions or an
// album id change the returned copy before they hand it to addMessage.
B::MessageSpec from(qint64 sender, const QJsonObject &content)
{
    B::MessageSpec m;
    m.senderUserId = sender;
    m.content = content;
    return m;
}

// Wraps plain text twice, first as formattedText and then as messageText, because the content of a
// text message holds a formatted text object and not a bare string.
QJsonObject text(const QString &t) { return td::textContent(td::formattedText(t)); }

B::MessageSpec pinnedFrom(qint64 sender, const QJsonObject &content)
{
    B::MessageSpec m = from(sender, content);
    m.pinned = true;
    return m;
}

// A private history with one message of every content kind the parser reads.
void richHistory(B &b, qint64 chatId, qint64 peer)
{
    // The 120 messages put here fix the positions of those that follow, and the reply below counts
    // on them.
    b.addTextMessages(chatId, 120, {peer, kMe}, QStringLiteral("Earlier talk"));
    // The entity offsets below are counted by hand in this string. The link starts at 13 and is 19
    // long, so it ends at 32; " and " takes 32 to 36 and the mention starts at 37. A change to the
    // wording means counting them again.
    const QString entities = QStringLiteral("Bold, a link https://example.org and @dana_c with code");
    b.addMessage(chatId,
                 from(peer,
                      td::textContent(td::formattedText(entities,
                                                        {{0, 4, td::entityType("textEntityTypeBold")},
                                                         {13, 19, td::entityType("textEntityTypeUrl")},
                                                         {37, 7, td::entityType("textEntityTypeMention")},
                                                         {50, 4, td::entityType("textEntityTypeCode")}}))));
    b.addMessage(chatId, from(peer, b.photoMessage(true, QStringLiteral("The view from the top"))));
    b.addMessage(chatId, from(kMe, b.photoMessage(false)));
    b.addMessage(chatId, from(peer, b.videoMessage(QStringLiteral("Short clip"))));
    b.addMessage(chatId, from(kMe, b.voiceMessage()));
    b.addMessage(chatId, from(peer, b.documentMessage()));
    b.addMessage(chatId, from(peer, b.stickerMessage()));
    // With 3 and 5 votes the total is 8, and pollContent rounds the shares down to 37 and 62
    // percent, so they add up to 99.
    b.addMessage(chatId,
                 from(kMe,
                      td::pollContent(kDestinationPollId, QStringLiteral("Where to next?"),
                                      {QStringLiteral("Mountains"), QStringLiteral("Sea")}, {3, 5})));
    b.addMessage(chatId, from(peer, td::locationContent(46.5197, 6.6323)));
    b.addMessage(chatId, from(peer, td::serviceContent("messageContactRegistered")));
    // An album of three photos.
    for (int i = 0; i < 3; ++i) {
        // The three photos form one album because they share mediaAlbumId and are added one after
        // another. The caption is on the first photo; the other two pass an empty string.
        B::MessageSpec m = from(peer, b.photoMessage(i == 0, i == 0 ? QStringLiteral("Album") : QString()));
        m.mediaAlbumId = 5550001;
        b.addMessage(chatId, m);
    }
    B::MessageSpec reply = from(kMe, text(QStringLiteral("Replying to the clip")));
    // Points at the video "Short clip", the 124th message added here: 120 texts, the one with
    // entities, two photos, then the clip. TDLib ids of server messages are the server's number
    // shifted left by 20 bits, so 124 becomes 130023424. Adding or removing a message above the
    // clip means changing 124 too.
    reply.replyToMessageId = 124 << 20;
    b.addMessage(chatId, reply);
    B::MessageSpec forward = from(kMe, text(QStringLiteral("Forwarded from the news")));
    forward.forwardFromChatId = kNewsChat;
    b.addMessage(chatId, forward);
    B::MessageSpec reacted = from(peer, text(QStringLiteral("Did you like it?")));
    reacted.reactions = {{QStringLiteral("👍"), 2}, {QStringLiteral("❤"), 1}};
    b.addMessage(chatId, reacted);
    b.addTextMessages(chatId, 120, {kMe, peer}, QStringLiteral("Later talk"));
    // These two plain texts close the history, so the newest messages come from the peer and not
    // from the signed-in user.
    b.addMessage(chatId, from(peer, text(QStringLiteral("See you tomorrow!"))));
    b.addMessage(chatId, from(peer, text(QStringLiteral("Bring the map"))));
}

} // namespace

// Builds the world in one pass over a single builder: users, folders, listed chats with their
// messages, the archive, chats in no list, then member lists and stories. Messages go in from
// oldest to newest within a chat, so the order of the calls decides which message is the last one.
QJsonObject standardWorld()
{
    B::UserSpec me = user(kMe, "Alex", "Morgan", "alex_m");
    me.premium = true;
    me.photo = true;
    // TDLib reports the signed-in user online while the session runs.
    me.online = true;
    B b(me);

    B::UserSpec dana = user(kDana, "Dana", "Cole", "dana_c");
    dana.online = dana.premium = dana.photo = dana.contact = true;
    dana.accentColorId = 3;
    B::UserSpec eli = user(kEli, "Eli", "Brooks");
    eli.photo = eli.contact = true;
    B::UserSpec fay = user(kFay, "Fay", "Lin", "faylin");
    fay.verified = fay.premium = true;
    fay.emojiStatusId = 5368324170671202286LL;
    B::UserSpec gus = user(kGus, "Gus", "Ortiz");
    gus.contact = true;
    B::UserSpec bot = user(kHelperBot, "Helper", "", "helper_bot");
    bot.bot = bot.verified = bot.photo = true;
    // The braced list copies the specs, so flags have to be set on the named variables before this
    // loop. Ivy, Jon, Kim and Leo have none set and go in as plain users.
    for (const B::UserSpec &u : {dana, eli, fay, gus, bot, user(kIvy, "Ivy", "Chen"), user(kJon, "Jon", "Reyes"),
                                 user(kKim, "Kim", "Novak"), user(kLeo, "Leo", "Park")})
        b.addUser(u);
    // Holds 15 names. The loop below indexes it up to kExtraUserCount, so raising that constant
    // past 15 needs more rows here.
    static const char *const extra[][2]
        = {{"Mia", "Stone"},   {"Noah", "Kent"}, {"Olga", "Petrova"}, {"Pablo", "Diaz"}, {"Quinn", "Hale"},
           {"Rosa", "Mendes"}, {"Sam", "Wu"},    {"Tara", "Ng"},      {"Uma", "Roy"},    {"Vik", "Sen"},
           {"Wes", "Adler"},   {"Yuki", "Sato"}, {"Zoe", "Hart"},     {"Abe", "Lund"},   {"Bea", "Moss"}};
    // The remainders spread the flags in a fixed way, so each run gives the same users. Mia (0) is
    // online and a contact, Noah (1) has just a photo, Vik (9) is online with a photo. An index
    // with i % 4 == 1 is odd, so no extra user with a photo is a contact.
    for (int i = 0; i < kExtraUserCount; ++i) {
        B::UserSpec u = user(kFirstExtraUser + i, extra[i][0], extra[i][1]);
        u.online = i % 3 == 0;
        u.contact = i % 2 == 0;
        u.photo = i % 4 == 1;
        b.addUser(u);
    }

    b.addFolder(kWorkFolder, QStringLiteral("Work"), QStringLiteral("Work"));
    b.addFolder(kFriendsFolder, QStringLiteral("Friends"), QStringLiteral("Friends"));

    // One setup object serves chat after chat. It is reset with s = {} before its fields are set
    // for a new kind of chat; without that, flags such as pinned or muted would carry over to the
    // next one.
    B::ChatSetup s;
    b.addSavedMessages(s);
    b.addMessage(kSavedMessages, from(kMe, text(QStringLiteral("Note to self: buy batteries"))));
    b.addMessage(kSavedMessages, from(kMe, b.documentMessage()));

    s = {};
    s.pinned = true;
    s.unreadCount = 3;
    s.folders = {kFriendsFolder};
    b.addPrivateChat(kDana, s);
    richHistory(b, kDanaChat, kDana);

    s = {};
    s.pinned = true;
    s.folders = {kWorkFolder};
    b.addPrivateChat(kEli, s);
    b.addTextMessages(kEliChat, 30, {kEli, kMe}, QStringLiteral("Standup note"));

    s = {};
    s.muted = true;
    s.unreadCount = 2;
    s.folders = {kFriendsFolder};
    b.addPrivateChat(kFay, s);
    b.addTextMessages(kFayChat, 12, {kMe, kFay}, QStringLiteral("Fay and me"));
    // A text with one custom emoji entity. The offset and length constants describe a range inside
    // kCustomEmojiText in UTF-16 units, so the three constants have to change together. The emoji
    // id goes through td::int64 because TDLib's JSON carries 64-bit ids as strings.
    B::MessageSpec starred = from(
        kFay,
        td::textContent(td::formattedText(
            QString::fromUtf8(kCustomEmojiText),
            {{kCustomEmojiOffset, kCustomEmojiLength,
              td::entityType("textEntityTypeCustomEmoji", {{"custom_emoji_id", td::int64(kTextCustomEmojiId)}})}})));
    // Custom emoji reactions are keyed by a numeric id and have their own list, apart from
    // reactions, which is keyed by the emoji text.
    starred.customReactions = {{kReactionCustomEmojiId, 2}};
    b.addMessage(kFayChat, starred);

    s = {};
    s.markedAsUnread = true;
    s.folders = {kFriendsFolder};
    b.addPrivateChat(kGus, s);
    b.addTextMessages(kGusChat, 5, {kGus, kMe}, QStringLiteral("Gus says"));

    // No setup is passed, so this chat has the default one, and the values last put in s for Gus
    // do not reach it.
    b.addPrivateChat(kHelperBot);
    b.addMessage(kHelperBotChat, from(kMe, text(QStringLiteral("/start"))));
    b.addMessage(kHelperBotChat, from(kHelperBot, text(QStringLiteral("Hello! How can I help?"))));
    addArcadeBot(b);

    s = {};
    // The newest 12 messages here are ten of the "Plans" texts, Dana's mention and Jon's "Meet at
    // 7". The mention thus lies inside the unread part, and none of the 12 is from the signed-in
    // user.
    s.unreadCount = 12;
    s.unreadMentionCount = 1;
    s.folders = {kFriendsFolder};
    b.addBasicGroup(kHikersChat, kHikersGroupId, QStringLiteral("Weekend Hikers"), B::Status::Member,
                    {kDana, kIvy, kJon, kKim}, s);
    // Has to be the first message of the chat, as it records the creation of the group. Ivy is the
    // sender and so is not repeated among the members she added.
    b.addMessage(kHikersChat,
                 from(kIvy,
                      td::serviceContent(
                          "messageBasicGroupChatCreate",
                          {{"title", "Weekend Hikers"}, {"member_user_ids", QJsonArray{kDana, kJon, kKim, kMe}}})));
    b.addTextMessages(kHikersChat, 200, {kIvy, kJon, kDana, kKim, kMe}, QStringLiteral("Trail chat"));
    // Three pinned messages: the summit photo, the meeting point and the poll.
    b.addMessage(kHikersChat, pinnedFrom(kJon, b.photoMessage(true, QStringLiteral("Summit"))));
    b.addMessage(kHikersChat, pinnedFrom(kKim, td::locationContent(45.8326, 6.8652)));
    b.addMessage(kHikersChat,
                 pinnedFrom(kIvy,
                            td::pollContent(kWeekendPollId, QStringLiteral("Saturday or Sunday?"),
                                            {QStringLiteral("Saturday"), QStringLiteral("Sunday")}, {2, 2})));
    b.addTextMessages(kHikersChat, 24, {kIvy, kJon, kDana}, QStringLiteral("Plans"));
    B::MessageSpec mention
        = from(kDana,
               td::textContent(td::formattedText(QStringLiteral("@alex_m are you coming?"),
                                                 {{0, 7, td::entityType("textEntityTypeMention")}})));
    // Pairs with unreadMentionCount = 1 above; keep the count equal to the number of messages
    // flagged this way.
    mention.containsUnreadMention = true;
    b.addMessage(kHikersChat, mention);
    b.addMessage(kHikersChat, from(kJon, text(QStringLiteral("Meet at 7"))));

    s = {};
    b.addBasicGroup(kFamilyChat, kFamilyGroupId, QStringLiteral("Family"), B::Status::Creator, {kLeo, kKim}, s);
    b.addTextMessages(kFamilyChat, 8, {kMe, kLeo, kKim}, QStringLiteral("Dinner"));

    s = {};
    s.folders = {kWorkFolder};
    b.addSupergroup(kRustChat, kRustSupergroupId, QStringLiteral("Rust Learners"), B::GroupKind::Group,
                    B::Status::Member, 1520, QStringLiteral("rust_learners"), s);
    b.addTextMessages(kRustChat, 40, {kIvy, kFirstExtraUser + 1, kFirstExtraUser + 2},
                      QStringLiteral("Borrow checker"));

    s = {};
    s.folders = {kWorkFolder};
    s.unreadReactionCount = 2;
    s.photo = true;
    b.addSupergroup(kDesignChat, kDesignSupergroupId, QStringLiteral("Design Team"), B::GroupKind::Group,
                    B::Status::Admin, 12, {}, s);
    b.addTextMessages(kDesignChat, 20, {kEli, kMe, kIvy}, QStringLiteral("Mockup"));
    // Sent by the signed-in user, since the unread reactions counted in unreadReactionCount are
    // those to one's own messages. It is added last, so it is also the newest message of the chat.
    B::MessageSpec liked = from(kMe, text(QStringLiteral("New logo draft")));
    liked.reactions = {{QStringLiteral("🔥"), 3}};
    b.addMessage(kDesignChat, liked);

    s = {};
    s.folders = {kWorkFolder};
    // Pins the chat inside the Work folder alone; s.pinned stays unset. The folder has to be in
    // s.folders as well, or the chat would be pinned in a folder that does not hold it.
    s.pinnedInFolders = {kWorkFolder};
    b.addSupergroup(kHubChat, kHubSupergroupId, QStringLiteral("Open Source Hub"), B::GroupKind::Forum,
                    B::Status::Member, 830, QStringLiteral("oss_hub"), s);
    // The root posts of its topics come before the newest talk, all dated before it.
    addForumPosts(b, kHubChat, b.startDate());
    b.addTextMessages(kHubChat, 15, {kJon, kFirstExtraUser + 3}, QStringLiteral("Topic post"));
    // The ids 1, 2 and 3 are the ones addForumPosts expects for General, Releases and Help, so
    // they cannot be renumbered here alone.
    b.addForumTopic(kHubChat, 1, QStringLiteral("General"));
    b.addForumTopic(kHubChat, 2, QStringLiteral("Releases"), 0x6FB9F0, 5368324170671202286LL);
    b.addForumTopic(kHubChat, 3, QStringLiteral("Help"), 0xFFD67E);

    s = {};
    s.muted = true;
    // The newest 40 messages take in the 10 evening headlines, the picture and 29 of the earlier
    // headlines, so the unread part spans both texts and a photo.
    s.unreadCount = 40;
    s.photo = true;
    b.addSupergroup(kNewsChat, kNewsSupergroupId, QStringLiteral("Daily News"), B::GroupKind::Channel,
                    B::Status::Member, 250000, QStringLiteral("daily_news"), s);
    b.addTextMessages(kNewsChat, 200, {}, QStringLiteral("Headline"));
    // A channel post has no user as its sender, so senderUserId keeps its default. The empty
    // sender lists given to addTextMessages for channels serve the same end.
    B::MessageSpec post;
    post.content = b.photoMessage(false, QStringLiteral("Picture of the day"));
    b.addMessage(kNewsChat, post);
    b.addTextMessages(kNewsChat, 10, {}, QStringLiteral("Evening headline"));

    s = {};
    s.photo = true;
    b.addSupergroup(kPhotoChannelChat, kPhotoSupergroupId, QStringLiteral("Photo of the Day"), B::GroupKind::Channel,
                    B::Status::Admin, 340, {}, s);
    for (int i = 0; i < 6; ++i) {
        B::MessageSpec p;
        p.content = b.photoMessage(i % 2 == 0);
        b.addMessage(kPhotoChannelChat, p);
    }

    // A chat can be listed without membership when it is the sponsor of a proxy, which is why
    // sponsored goes with Status::Left here. In td::position the matching flag adds the
    // chatSourceMtprotoProxy source.
    s = {};
    s.sponsored = true;
    b.addSupergroup(kSponsorChat, kSponsorSupergroupId, QStringLiteral("Proxy Sponsor"), B::GroupKind::Channel,
                    B::Status::Left, 9000, QStringLiteral("proxy_sponsor"), s);
    b.addTextMessages(kSponsorChat, 3, {}, QStringLiteral("Sponsor post"));

    // More private chats.
    for (int i = 0; i < kExtraUserCount; ++i) {
        s = {};
        // Chats 0, 5 and 10 have one unread message, and 5 and 11 are muted, so chat 5 is the one
        // that is both unread and muted.
        s.unreadCount = i % 5 == 0 ? 1 : 0;
        s.muted = i % 6 == 5;
        // In TDLib the id of a private chat equals the id of its user, so kFirstExtraUser + i
        // serves here as the user and on the next line as the chat. The histories grow from 4
        // messages by one per chat.
        b.addPrivateChat(kFirstExtraUser + i, s);
        b.addTextMessages(kFirstExtraUser + i, 4 + i, {kFirstExtraUser + i, kMe}, QStringLiteral("Hello"));
    }
    s = {};
    s.folders = {kFriendsFolder};
    b.addPrivateChat(kKim, s);
    // Three tracks to play, queue and search.
    b.addMessage(kKim,
                 from(kKim, b.musicMessage(QStringLiteral("Morning Trail"), QStringLiteral("The Hikers"), 1, true)));
    b.addMessage(kKim,
                 from(kMe, b.musicMessage(QStringLiteral("Summit Song"), QStringLiteral("The Hikers"), 1, false)));
    // The empty performer covers a track that has a title alone; the two before it share a
    // performer, so a search for that name finds both.
    b.addMessage(kKim, from(kKim, b.musicMessage(QStringLiteral("Night Drive"), QString(), 1, false)));
    b.addTextMessages(kKim, 6, {kKim, kMe}, QStringLiteral("Kim"));

    // The archive.
    s = {};
    s.archived = true;
    // Unread and not muted, while the Book Club below is unread and muted, so the archive holds
    // both kinds for counting.
    s.unreadCount = 5;
    b.addSupergroup(kOldNewsChat, kOldNewsSupergroupId, QStringLiteral("Old Announcements"), B::GroupKind::Channel,
                    B::Status::Member, 4000, QStringLiteral("old_announce"), s);
    b.addTextMessages(kOldNewsChat, 30, {}, QStringLiteral("Announcement"));
    s = {};
    s.archived = true;
    b.addPrivateChat(kLeo, s);
    // Names the chat just created for Leo, so kArchivedUserChat has to equal his user id.
    b.addTextMessages(kArchivedUserChat, 10, {kLeo, kMe}, QStringLiteral("Leo"));
    s = {};
    s.archived = true;
    // Together with archived this pins the chat within the archive, not in the main list.
    s.pinned = true;
    s.muted = true;
    s.unreadCount = 4;
    b.addBasicGroup(kBookClubChat, kBookClubGroupId, QStringLiteral("Book Club"), B::Status::Member, {kIvy, kKim}, s);
    b.addTextMessages(kBookClubChat, 25, {kIvy, kKim, kMe}, QStringLiteral("Chapter"));

    // In no list.
    s = {};
    // From here to the end of the function s is not reset, so each chat added below with s, or
    // with a copy of it, stays out of the main list too. A chat that should be listed has to go
    // above this line or use a fresh setup.
    s.inMainList = false;
    b.addBasicGroup(kFormerChat, kFormerGroupId, QStringLiteral("Former Colleagues"), B::Status::Left, {kJon, kIvy}, s);
    b.addTextMessages(kFormerChat, 5, {kJon, kIvy}, QStringLiteral("Old times"));
    // Sender and removed user are the same, which is how TDLib reports someone leaving rather than
    // being removed. It fits the Left status of this chat.
    b.addMessage(kFormerChat, from(kMe, td::serviceContent("messageChatDeleteMember", {{"user_id", kMe}})));
    b.addSupergroup(kBannedChat, kBannedSupergroupId, QStringLiteral("Spam Watch"), B::GroupKind::Group,
                    B::Status::Banned, 700, {}, s);
    b.addSupergroup(kPublicTechChat, kPublicTechSupergroupId, QStringLiteral("Public Tech"), B::GroupKind::Channel,
                    B::Status::Left, 52000, QStringLiteral("public_tech"), s);
    b.addTextMessages(kPublicTechChat, 12, {}, QStringLiteral("Tech post"));
    b.addSupergroup(kGearSwapChat, kGearSwapSupergroupId, QStringLiteral("Gear Swap"), B::GroupKind::Group,
                    B::Status::Left, 3400, QStringLiteral("gear_swap"), s);
    // Works on a copy, so joinByRequest does not spread to the chats added with s after this one.
    B::ChatSetup approval = s;
    approval.joinByRequest = true;
    b.addSupergroup(kInsidersChat, kInsidersSupergroupId, QStringLiteral("Trail Insiders"), B::GroupKind::Group,
                    B::Status::Left, 86, QStringLiteral("trail_insiders"), approval);
    b.addSupergroup(kQuietChat, kQuietSupergroupId, QStringLiteral("Quiet Corner"), B::GroupKind::Group,
                    B::Status::Restricted, 240, {}, s);
    b.addTextMessages(kQuietChat, 6, {kIvy, kJon}, QStringLiteral("Quiet talk"));
    b.addSupergroup(kClosedChat, kClosedSupergroupId, QStringLiteral("Closed Market"), B::GroupKind::Group,
                    B::Status::Member, 1200, {}, s);
    b.addTextMessages(kClosedChat, 3, {kJon}, QStringLiteral("Market post"));
    B::MessageSpec notice;
    // The notice is sent in the name of the group itself and not of a user, and it is added last,
    // so it is the newest message of the chat.
    notice.senderChatId = kClosedChat;
    notice.content
        = text(QStringLiteral("This group can't be displayed because it violated Telegram's Terms of Service."));
    b.addMessage(kClosedChat, notice);
    B::UserSpec quizBot = user(kQuizBot, "Quiz", "", "quiz_bot");
    quizBot.bot = true;
    b.addUser(quizBot);
    b.addPrivateChat(kQuizBot, s);
    // A secret chat has two ids, one for the chat and one for the secret chat behind it. Dana also
    // has her ordinary chat, so one user is the peer in two chats.
    b.addSecretChat(kDanaSecretChat, kDanaSecretChatId, kDana, s);
    b.addTextMessages(kDanaSecretChat, 4, {kDana, kMe}, QStringLiteral("Secret"));

    // Members that getSupergroupMembers lists (channels list them to admins only).
    QList<qint64> crowd{kIvy, kJon, kKim, kLeo, kEli, kFay, kGus, kDana};
    // Adds the extra users after the eight named ones. The signed-in user is not in the list.
    for (int i = 0; i < kExtraUserCount; ++i)
        crowd << kFirstExtraUser + i;
    b.setSupergroupMembers(kRustSupergroupId, crowd);
    b.setSupergroupMembers(kDesignSupergroupId, {kEli, kIvy, kJon, kKim, kLeo});
    // The user is a plain member of this channel and an admin of the photo channel below, so both
    // sides of the admins-only rule have a list behind them.
    b.setSupergroupMembers(kNewsSupergroupId, crowd);
    b.setSupergroupMembers(kPhotoSupergroupId, {kDana, kEli, kFay});

    // Active stories: Dana's unread photo and video, the news channel's one photo (unread),
    // and Eli's two photos, both read.
    const int day = b.startDate() + 86400 * 30;
    // The argument before the list is the highest story id already read. With 0, stories 5 and 7
    // both count as unread. The base date lies 30 days, or 2592000 seconds, after the start date.
    b.addActiveStories(kDanaChat, 300, 0,
                       {b.photoStory(kDanaChat, 5, day, QStringLiteral("Morning at the lake")),
                        b.videoStory(kDanaChat, 7, day + 60, QStringLiteral("Wind on the water"))});
    b.addActiveStories(kNewsChat, 200, 0, {b.photoStory(kNewsChat, 3, day + 120)});
    // The highest read id is 9, equal to the newer story, so 8 and 9 are both read. Adding a story
    // with a higher id would make Eli's stories unread unless this value rises too.
    b.addActiveStories(kEliChat, 100, 9, {b.photoStory(kEliChat, 8, day - 600), b.photoStory(kEliChat, 9, day - 500)});

    // The bot that the proxy screen promotes, found by its username; its chat is in no list.
    B::UserSpec proxyBot = user(kProxyBot, "Vesk Proxy", "", "VeskProxyBot");
    proxyBot.bot = true;
    b.addUser(proxyBot);
    b.addPrivateChat(kProxyBot, s);
    // Has to stay the last step, because it turns the builder into the finished JSON; chats,
    // members or stories added to b later would not be in the result.
    return buildWithFeedChannels(b);
}

// Makes a world of a chosen size by arithmetic on the index alone, so the same chatCount gives the
// same chats. Saved Messages counts as the first chat, which is why the loop starts at 1; a
// chatCount of 1 or less leaves just that chat.
QJsonObject generatedWorld(int chatCount)
{
    B::UserSpec me = user(kMe, "Alex", "Morgan", "alex_m");
    B b(me);
    b.addFolder(kWorkFolder, QStringLiteral("Work"));
    b.addFolder(kFriendsFolder, QStringLiteral("Friends"));
    b.addSavedMessages();
    b.addMessage(kSavedMessages, from(kMe, text(QStringLiteral("Saved"))));
    for (int i = 1; i < chatCount; ++i) {
        B::ChatSetup s;
        // Every seventh chat gets i % 13 unread messages: 7 for chat 7 and 1 for chat 14. Chat 91
        // divides by 13 as well, so it ends up with 0.
        s.unreadCount = i % 7 == 0 ? i % 13 : 0;
        s.muted = i % 11 == 0;
        // Chats 1, 2 and 3 are a private chat, a basic group and a channel, so one of each kind is
        // pinned. The first archived chat is 17, so no pinned chat is archived.
        s.pinned = i <= 3;
        s.archived = i % 17 == 0;
        if (i % 5 == 0)
            s.folders << kWorkFolder;
        // Independent of the test above, so a chat can be in both folders, as 15 is, or in
        // neither, as 1 is.
        if (i % 3 == 0)
            s.folders << kFriendsFolder;
        qint64 chatId = 0;
        const qint64 userId = 200000 + i;
        // Remainders 0 and 1 both give private chats, so about half the chats are private, a
        // quarter are basic groups and a quarter are channels.
        switch (i % 4) {
        case 0:
        case 1:
            // The temporary QByteArray lives until the end of the full statement, and user()
            // copies the text, so the pointer from constData() stays valid for as long as it is
            // needed.
            b.addUser(user(userId, "User", QByteArray::number(i).constData()));
            chatId = b.addPrivateChat(userId, s);
            b.addTextMessages(chatId, 3, {userId, kMe}, QStringLiteral("Message"));
            break;
        case 2:
            b.addUser(user(userId, "Member", QByteArray::number(i).constData()));
            chatId = b.addBasicGroup(world::basicGroupChatId(10000 + i), 10000 + i, QStringLiteral("Group %1").arg(i),
                                     B::Status::Member, {userId}, s);
            b.addTextMessages(chatId, 3, {userId, kMe}, QStringLiteral("Group message"));
            break;
        default:
            chatId = b.addSupergroup(world::supergroupChatId(10000 + i), 10000 + i, QStringLiteral("Channel %1").arg(i),
                                     B::GroupKind::Channel, B::Status::Member, 100 + i, {}, s);
            b.addTextMessages(chatId, 3, {}, QStringLiteral("Post"));
            break;
        }
    }
    return b.build();
}
