#pragma once

#include <QtGlobal>

// Ids of the standard world (standardWorld()). TDLib's chat ids: a private chat has its
// user's id, a basic group -id, a supergroup or channel -1000000000000 - id.
namespace world {

constexpr qint64 supergroupChatId(qint64 supergroupId) { return -1000000000000LL - supergroupId; }
constexpr qint64 basicGroupChatId(qint64 groupId) { return -groupId; }
constexpr qint64 secretChatChatId(int secretChatId) { return -2000000000000LL + secretChatId; }

// Users
constexpr qint64 kMe = 100001; // Alex Morgan, premium
constexpr qint64 kDana = 100002; // online, premium, photo, contact
constexpr qint64 kEli = 100003; // offline, photo, contact
constexpr qint64 kFay = 100004; // verified, premium, emoji status
constexpr qint64 kGus = 100005; // contact, no photo
constexpr qint64 kHelperBot = 100006; // bot, verified, has a main mini app
constexpr qint64 kIvy = 100007; // member of the groups
constexpr qint64 kJon = 100008;
constexpr qint64 kKim = 100009;
constexpr qint64 kLeo = 100010;
constexpr qint64 kFirstExtraUser = 100011; // and the next kExtraUserCount - 1: more private chats
constexpr int kExtraUserCount = 15;
constexpr qint64 kQuizBot = 100026; // bot never started: no chat history

// Chats of the main list
constexpr qint64 kSavedMessages = kMe;
constexpr qint64 kDanaChat = kDana; // pinned, 260 messages of every content kind, 3 unread
constexpr qint64 kEliChat = kEli; // pinned
constexpr qint64 kFayChat = kFay; // muted, 2 unread
constexpr qint64 kGusChat = kGus; // marked as unread
constexpr qint64 kHelperBotChat = kHelperBot;
constexpr qint64 kHikersGroupId = 2001; // basic group, member, 230 messages, a mention
constexpr qint64 kHikersChat = basicGroupChatId(kHikersGroupId);
constexpr qint64 kFamilyGroupId = 2002; // basic group, creator
constexpr qint64 kFamilyChat = basicGroupChatId(kFamilyGroupId);
constexpr qint64 kRustSupergroupId = 3001; // supergroup, member
constexpr qint64 kRustChat = supergroupChatId(kRustSupergroupId);
constexpr qint64 kDesignSupergroupId = 3002; // supergroup, admin, unread reactions
constexpr qint64 kDesignChat = supergroupChatId(kDesignSupergroupId);
constexpr qint64 kHubSupergroupId = 3003; // forum, member
constexpr qint64 kHubChat = supergroupChatId(kHubSupergroupId);
constexpr qint64 kNewsSupergroupId = 3004; // channel, member, muted, 210 posts, 40 unread
constexpr qint64 kNewsChat = supergroupChatId(kNewsSupergroupId);
constexpr qint64 kPhotoSupergroupId = 3005; // channel, admin
constexpr qint64 kPhotoChannelChat = supergroupChatId(kPhotoSupergroupId);
constexpr qint64 kSponsorSupergroupId = 3006; // proxy-sponsored channel, not joined
constexpr qint64 kSponsorChat = supergroupChatId(kSponsorSupergroupId);

// The channel feed: a channel with albums, signed and quoted posts, likes and a discussion
// group with comments (fake_world_channels.cpp)
constexpr qint64 kJournalSupergroupId = 3020; // channel, member, the newest posts of the world
constexpr qint64 kJournalChat = supergroupChatId(kJournalSupergroupId);
constexpr qint64 kTrailTalkSupergroupId = 3021; // the journal's discussion group, in no list
constexpr qint64 kTrailTalkChat = supergroupChatId(kTrailTalkSupergroupId);

// The archive
constexpr qint64 kOldNewsSupergroupId = 3007; // channel, member
constexpr qint64 kOldNewsChat = supergroupChatId(kOldNewsSupergroupId);
constexpr qint64 kArchivedUserChat = kLeo;
constexpr qint64 kBookClubGroupId = 2003; // basic group, muted, pinned in the archive
constexpr qint64 kBookClubChat = basicGroupChatId(kBookClubGroupId);

// In no list
constexpr qint64 kFormerGroupId = 2004; // basic group the user left
constexpr qint64 kFormerChat = basicGroupChatId(kFormerGroupId);
constexpr qint64 kBannedSupergroupId = 3008; // supergroup the user is banned from
constexpr qint64 kBannedChat = supergroupChatId(kBannedSupergroupId);
constexpr qint64 kPublicTechSupergroupId = 3009; // public channel, not joined (searchPublicChats)
constexpr qint64 kPublicTechChat = supergroupChatId(kPublicTechSupergroupId);
constexpr qint64 kGearSwapSupergroupId = 3010; // public group, not joined, no history (join page)
constexpr qint64 kGearSwapChat = supergroupChatId(kGearSwapSupergroupId);
constexpr qint64 kInsidersSupergroupId = 3011; // public group that approves join requests, not joined, no history
constexpr qint64 kInsidersChat = supergroupChatId(kInsidersSupergroupId);
constexpr qint64 kQuietSupergroupId = 3012; // group where the user is restricted from writing
constexpr qint64 kQuietChat = supergroupChatId(kQuietSupergroupId);
constexpr qint64 kClosedSupergroupId = 3013; // group closed for breaking the service's terms
constexpr qint64 kClosedChat = supergroupChatId(kClosedSupergroupId);
constexpr qint64 kQuizBotChat = kQuizBot; // private chat with the never-started bot
constexpr qint64 kProxyBot = 100090; // the proxy screen's promoted bot (VeskProxyBot), never started
constexpr qint64 kProxyBotChat = kProxyBot;
constexpr int kDanaSecretChatId = 4001; // secret chat with Dana, ready
constexpr qint64 kDanaSecretChat = secretChatChatId(kDanaSecretChatId);

// Ids that TDLib types as int64, all above 2^53 so that a number in JavaScript would round
// them: the stickers and their set, the custom-emoji pack, the polls and the custom emoji of
// a text and of a reaction (both among the world's status emoji, in Fay's chat).
constexpr qint64 kStickerSetId = 5368324170671300100;
constexpr qint64 kStillStickerId = 5368324170671300101;
constexpr qint64 kAnimatedStickerId = 5368324170671300102;
constexpr qint64 kStatusPackId = 5368324170671300200;
constexpr qint64 kDestinationPollId = 5368324170671300801;
constexpr qint64 kWeekendPollId = 5368324170671300802;
constexpr qint64 kTextCustomEmojiId = 5370869711888194012;
constexpr qint64 kReactionCustomEmojiId = 5379748062124056162;
// Fay's newest message: a text with kTextCustomEmojiId and a reaction of kReactionCustomEmojiId.
inline constexpr char kCustomEmojiText[] = "Summit reached ⭐ at last";
constexpr int kCustomEmojiOffset = 15; // the ⭐ in UTF-16 units
constexpr int kCustomEmojiLength = 1;

// Folders
constexpr int kWorkFolder = 1; // Design, Rust, Hub (pinned), Eli
constexpr int kFriendsFolder = 2; // Dana, Hikers, Gus, Fay, Kim
// A shared folder's invite link: "Trail crew" of Hikers and Rust, both joined.
inline constexpr char kFolderInviteLink[] = "https://t.me/addlist/trailcrew";

} // namespace world
