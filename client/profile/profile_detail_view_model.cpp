/*
 * Collects what a profile page shows about one user and carries out the page's actions. load()
 * works once: it subscribes to the user's updates, then loadAsync() sends its requests one after
 * another, the apply methods fill the fields and signal, and setLoaded() marks the end. A request
 * that fails leaves its fields as they were, and the next one still runs. The coroutines that use
 * the model after a wait hold a QPointer to it and test that first. Opening chats, calls, searches
 * and photos is left to whoever listens to the signals.
 */
#include "profile_detail_view_model.h"

#include "chat/bubbles/bubble_text.h"
#include "chat/conversation/chat_request.h"
#include "chat/media/audio_search_model.h"
#include "chat/media/voice_player.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/chat_message.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The own profile view model defines a category of the same name.
Q_LOGGING_CATEGORY(lcProfile, "vesk.profile")

constexpr std::chrono::seconds kRequestLimit{20};

QJsonObject userRequest(const char *type, qint64 userId)
{
    return QJsonObject{{u"@type"_s, QString::fromLatin1(type)}, {u"user_id"_s, userId}};
}

QString textOf(const QJsonObject &object, const char *key) { return object.value(QLatin1StringView(key)).toString(); }

// A missing or non-object value gives an empty object, so nested lookups can be chained without a
// check at each level.
QJsonObject objectOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1StringView(key)).toObject();
}

} // namespace

// The outcome of ask(): an empty value means the request failed, so test it before reading.
struct ProfileDetailViewModel::Answer {
    std::optional<QJsonObject> value;
    explicit operator bool() const { return value.has_value(); }
};

ProfileDetailViewModel::ProfileDetailViewModel(QObject *parent) : ProfileDetailViewModel(nullptr, 0, QString(), parent)
{}

ProfileDetailViewModel::ProfileDetailViewModel(TdClient *client, qint64 userId, QString name, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_userId(userId),
      m_name(std::move(name))
{
    // setPlayer() ignores null, so the model starts with a player that tapMusic() can use without
    // a check.
    setPlayer(new VoicePlayer);
}

ProfileDetailViewModel::~ProfileDetailViewModel()
{
    // The update handler captures this, so it has to be removed while the object still exists.
    if (m_subscription && client())
        client()->updates().unsubscribe(m_subscription);
}

void ProfileDetailViewModel::setPlayer(VoicePlayer *player)
{
    if (!player || player == m_player)
        return;
    // The model owns its player: the old one is deleted here, which also ends its signal
    // connection, and the new one becomes a child that is deleted with the model.
    delete m_player;
    m_player = player;
    m_player->setParent(this);
    connect(m_player, &VoicePlayer::changed, this, &ProfileDetailViewModel::playbackChanged);
    emit playbackChanged();
}

TdClient *ProfileDetailViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void ProfileDetailViewModel::setUserId(qint64 userId)
{
    // The user is fixed once load() has begun. loadAsync() reads m_userId again between its waits,
    // so a change would mix the facts of two users.
    if (userId == m_userId || m_started)
        return;
    m_userId = userId;
    emit userIdChanged();
}

void ProfileDetailViewModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit factsChanged();
}

void ProfileDetailViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void ProfileDetailViewModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

QString ProfileDetailViewModel::shownName() const
{
    // TDLib's name comes first, then the name handed in, then "?". secretChatAsync() compares with
    // that "?" to detect a missing name, so the two must stay the same.
    const QString shown = m_displayName.trimmed().isEmpty() ? m_name.trimmed() : m_displayName.trimmed();
    return shown.isEmpty() ? u"?"_s : shown;
}

QString ProfileDetailViewModel::idLine() const
{
    if (!m_username.isEmpty())
        return u"ID: "_s + m_username;
    // An id below 1 means no user is known yet, and the line stays empty.
    return m_userId >= 1 ? u"ID: "_s + QString::number(m_userId) : QString();
}

QString ProfileDetailViewModel::presenceText() const
{
    if (m_isDeleted)
        return {};
    return m_online ? AppStrings::t(u"chatOnline"_s) : m_statusText;
}

QVariantList ProfileDetailViewModel::photoFileIds() const
{
    QVariantList ids;
    for (qint64 id : m_photos)
        ids << id;
    return ids;
}

QVariantList ProfileDetailViewModel::infoRows() const
{
    QVariantList rows;
    // The array sets the order of the rows; an empty value drops its row together with the label.
    const std::pair<const char *, QString> pairs[] = {{"profileDetailBio", m_bio},
                                                      {"profileDetailBirthday", m_birthdayText},
                                                      {"profileDetailLocation", m_locationText}};
    for (const auto &[key, value] : pairs) {
        if (!value.isEmpty())
            rows << QVariantMap{{u"label"_s, AppStrings::t(QString::fromLatin1(key))}, {u"value"_s, value}};
    }
    return rows;
}

QString ProfileDetailViewModel::musicText() const
{
    const QString title = m_musicTitle.trimmed();
    return title.isEmpty() ? AppStrings::t(u"groupManagementNotSet"_s) : title;
}

qint64 ProfileDetailViewModel::musicFileId() const
{
    // Each link of the chain can be missing. The 0 returned then means that nothing can be played,
    // and musicCurrent() and tapMusic() rely on it.
    if (!m_musicCandidate || !m_musicCandidate->music || !m_musicCandidate->music->file)
        return 0;
    return m_musicCandidate->music->file->id;
}

bool ProfileDetailViewModel::musicCurrent() const
{
    const qint64 file = musicFileId();
    // Without the zero test, a profile with no track would match a player that reports 0.
    return file != 0 && m_player && m_player->currentFileIdOrZero() == file;
}

bool ProfileDetailViewModel::musicPlaying() const { return musicCurrent() && m_player->isPlaying(); }

bool ProfileDetailViewModel::musicLoading() const { return musicCurrent() && m_player->isLoading(); }

// The player's length once it knows one, else the track's own.
qint64 ProfileDetailViewModel::musicLengthMs() const
{
    if (musicCurrent() && m_player->durationMs() >= 1)
        return m_player->durationMs();
    // The track's duration is in seconds, so 215 becomes 215000 ms; without a track the length is
    // 0.
    return m_musicCandidate && m_musicCandidate->music ? m_musicCandidate->music->duration * 1000 : 0;
}

double ProfileDetailViewModel::musicFraction() const
{
    const qint64 position = musicCurrent() ? m_player->positionMs() : 0;
    // The divisor is at least 1, so an unknown length does not divide by zero, and the clamp holds
    // a position past the end at 1.0. For example, 30000 of 120000 ms gives 0.25.
    return std::clamp(double(position) / double(std::max<qint64>(musicLengthMs(), 1)), 0.0, 1.0);
}

QString ProfileDetailViewModel::musicTime(qint64 seconds)
{
    // Negative times count as 0. 75 gives "01:15"; from 3600 on the hours are added, so 3675 gives
    // "01:01:15".
    seconds = std::max<qint64>(seconds, 0);
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    const QString minutesAndSeconds = two(seconds / 60 % 60) + u':' + two(seconds % 60);
    return seconds >= 3600 ? two(seconds / 3600) + u':' + minutesAndSeconds : minutesAndSeconds;
}

QString ProfileDetailViewModel::musicTimeText() const
{
    const qint64 position = musicCurrent() ? m_player->positionMs() : 0;
    const qint64 length = musicLengthMs();
    // A length under one second counts as unknown: position 5400 ms then reads "00:05/--:--".
    return musicTime(position / 1000) + u'/' + (length < 1000 ? u"--:--"_s : musicTime(length / 1000));
}

QString ProfileDetailViewModel::extractMusicTitle(const QJsonObject &fullInfo, const QString &bio)
{
    // The title of the profile's own audio wins over anything written in the bio.
    const QJsonObject audio = objectOf(fullInfo, "first_profile_audio");
    if (const QString title = textOf(audio, "title").trimmed(); !title.isEmpty())
        return title;
    // The pattern is not anchored, so the label may stand anywhere in the bio, in any letter case;
    // the capture runs to the end of that line. "Hi, Music : Blue Sky" gives "Blue Sky".
    static const QRegularExpression named(u"(?:\u97f3\u4e50|music)\\s*[:\uff1a]\\s*(.+)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = named.match(bio.trimmed());
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString ProfileDetailViewModel::formatBirthday(const QJsonObject &birthdate)
{
    if (birthdate.isEmpty())
        return {};
    const qint64 day = TdJson::integer(birthdate, "day"_L1).value_or(0);
    const qint64 month = TdJson::integer(birthdate, "month"_L1).value_or(0);
    const qint64 year = TdJson::integer(birthdate, "year"_L1).value_or(0);
    // A date without a day or a month is not shown at all, while a missing year only shortens it.
    if (day == 0 || month == 0)
        return {};
    // The month is value1 and the day value2. The finished text then becomes value2 of the long
    // form, after the year.
    const QString md = AppStrings::t(u"profileDetailMonthDayDate"_s,
                                     {{u"value1"_s, QString::number(month)}, {u"value2"_s, QString::number(day)}});
    if (year <= 0)
        return md;
    return AppStrings::t(u"profileDetailYearMonthDate"_s, {{u"value1"_s, QString::number(year)}, {u"value2"_s, md}});
}

QCoro::Task<ProfileDetailViewModel::Answer> ProfileDetailViewModel::ask(QJsonObject request)
{
    const QString type = request.value(u"@type"_s).toString();
    // Nothing after this wait touches a member, because the model may be gone by then; the callers
    // test for that themselves.
    ChatAnswer answer = co_await askChat(client(), std::move(request), kRequestLimit);
    if (!answer)
        qCInfo(lcProfile).noquote() << type << "failed:" << answer.error;
    co_return Answer{answer.value};
}

// ---- loading

void ProfileDetailViewModel::load()
{
    // exchange() returns the old value, so the first call passes and later ones stop here.
    if (std::exchange(m_started, true))
        return;
    follow();
    detachTask(loadAsync());
}

void ProfileDetailViewModel::setLoaded()
{
    if (std::exchange(m_loaded, true))
        return;
    emit loadedChanged();
}

QCoro::Task<> ProfileDetailViewModel::loadAsync()
{
    QPointer<ProfileDetailViewModel> self(this);
    const QJsonObject meRequest{{u"@type"_s, u"getMe"_s}};
    const Answer me = co_await ask(meRequest);
    if (!self)
        co_return;
    // Without an answer to getMe there is no own id, and the profile is treated as someone else's.
    const std::optional<qint64> meId = me ? TdJson::integer(*me.value, "id"_L1) : std::nullopt;
    // No user given: the signed-in user's own profile.
    if (m_userId == 0 && meId) {
        m_userId = *meId;
        emit userIdChanged();
    }
    if (meId && *meId == m_userId) {
        // Must be set before the apply methods run: applyUser() counts the own profile as a
        // contact, and applyFullInfo() then leaves the song title set here alone.
        m_isSelf = true;
        m_musicTitle = kOwnSongTitle;
        emit factsChanged();
        emit musicChanged();
    }

    const QJsonObject userAsk = userRequest("getUser", m_userId);
    const Answer user = co_await ask(userAsk);
    if (!self)
        co_return;
    if (user)
        applyUser(*user.value);

    const QJsonObject fullAsk = userRequest("getUserFullInfo", m_userId);
    const Answer full = co_await ask(fullAsk);
    if (!self)
        co_return;
    if (full) {
        applyFullInfo(*full.value);
        const QString title = m_musicTitle;
        // Awaited, so the photo request goes out only after the song search has ended. The own
        // profile searches for kOwnSongTitle.
        co_await resolveMusic(title);
        if (!self)
            co_return;
    }

    QJsonObject photosRequest = userRequest("getUserProfilePhotos", m_userId);
    photosRequest.insert(u"offset"_s, 0);
    photosRequest.insert(u"limit"_s, kPhotoLimit);
    const Answer photos = co_await ask(photosRequest);
    if (!self)
        co_return;
    if (photos)
        applyPhotos(*photos.value);

    QJsonObject chatRequest = userRequest("createPrivateChat", m_userId);
    chatRequest.insert(u"force"_s, false);
    const Answer chat = co_await ask(chatRequest);
    if (!self)
        co_return;
    if (chat) {
        if (const auto id = TdJson::integer(*chat.value, "id"_L1)) {
            // Only kept here, not opened. openChat() and openSearch() do nothing until this id is
            // known.
            m_privateChatId = *id;
            emit factsChanged();
        }
    }
    // Reached whether or not the requests above were answered, so the page does not stay in its
    // loading state. From here on the update handler applies changes as well.
    setLoaded();
}

void ProfileDetailViewModel::follow()
{
    TdClient *td = client();
    // A second subscription would apply each update twice.
    if (!td || m_subscription)
        return;
    // The user's own changes: a contact removed or added elsewhere, a deleted account.
    m_subscription = td->updates().subscribe(this, {"updateUser"}, [this](const QJsonObject &update) {
        const QJsonObject user = objectOf(update, "user");
        // A user object without an id gives an empty optional, which never equals m_userId.
        if (TdJson::integer(user, "id"_L1) == m_userId && m_loaded)
            applyUser(user);
    });
}

// Serves both the getUser answer and later updates, and replaces the earlier state instead of
// merging into it: a text or flag missing from the object becomes empty or false. The exception is
// the own profile, which stays a contact.
void ProfileDetailViewModel::applyUser(const QJsonObject &user)
{
    m_displayName = TDParse::userName(user);
    m_firstName = textOf(user, "first_name");
    m_lastName = textOf(user, "last_name");
    m_username = textOf(objectOf(user, "usernames"), "editable_username");
    m_phoneNumber = textOf(user, "phone_number");
    m_phoneText = m_phoneNumber.isEmpty() ? QString() : TDParse::formatPhone(m_phoneNumber);
    const QJsonValue photo = user.value("profile_photo"_L1);
    const auto small = TDParse::smallPhoto(photo.isObject() ? std::optional(photo.toObject()) : std::nullopt);
    m_photoFileId = small ? small->id : 0;
    m_online = TDParse::isUserOnline(user);
    m_isContact = m_isSelf || user.value("is_contact"_L1).toBool(false);
    const QJsonObject type = objectOf(user, "type");
    const QString typeName = textOf(type, "@type");
    m_isBot = typeName == "userTypeBot"_L1;
    m_isDeleted = typeName == "userTypeDeleted"_L1;
    // Uses m_isBot from just above, so the flag stays false for accounts that are not bots.
    m_hasMainWebApp = m_isBot && type.value("has_main_web_app"_L1).toBool(false);
    const QJsonObject status = objectOf(user, "emoji_status");
    // The id inside the status's "type" is preferred, then one on the status itself; 0 means no
    // emoji status.
    m_emojiStatusId = TdJson::integer(objectOf(status, "type"), "custom_emoji_id"_L1)
                          .value_or(TdJson::integer(status, "custom_emoji_id"_L1).value_or(0));
    m_statusText = TDParse::userStatus(user);
    emit factsChanged();
}

void ProfileDetailViewModel::applyFullInfo(const QJsonObject &full)
{
    m_bio = textOf(objectOf(full, "bio"), "text");
    m_birthdayText = formatBirthday(objectOf(full, "birthdate"));
    m_locationText = textOf(objectOf(objectOf(full, "business_info"), "location"), "address");
    // An absent or null block list reads as an empty object without "@type", so having a type
    // means the user is on a list.
    m_isBlocked = objectOf(full, "block_list").contains("@type"_L1);
    // The title may be taken from the bio, so m_bio has to be filled before this.
    if (!m_isSelf)
        m_musicTitle = extractMusicTitle(full, m_bio);
    emit factsChanged();
    emit musicChanged();
}

void ProfileDetailViewModel::applyPhotos(const QJsonObject &answer)
{
    QList<qint64> ids;
    for (const QJsonValue &value : answer.value("photos"_L1).toArray()) {
        const QJsonArray sizes = value.toObject().value("sizes"_L1).toArray();
        std::optional<QJsonObject> widest;
        for (const QJsonValue &size : sizes) {
            const QJsonObject s = size.toObject();
            // Only a greater width replaces the choice, so the first of equal sizes stays, and a
            // missing width counts as 0. Widths 160, 640, 320 pick 640.
            if (!widest
                || TdJson::integer(s, "width"_L1).value_or(0) > TdJson::integer(*widest, "width"_L1).value_or(0))
                widest = s;
        }
        if (!widest)
            continue;
        if (const auto id = TdJson::integer(objectOf(*widest, "photo"), "id"_L1))
            ids << *id;
    }
    // Photos without a usable file are left out, so the index given to openPhoto() counts within
    // this list, not within TDLib's answer.
    m_photos = ids;
    emit factsChanged();
}

QCoro::Task<> ProfileDetailViewModel::resolveMusic(QString title)
{
    title = title.trimmed();
    if (title.isEmpty() || hasMusic())
        co_return;
    QPointer<ProfileDetailViewModel> self(this);
    // The title is only text, so a track to play is looked for among the audio messages of the
    // main chat list. The one hit asked for is taken without comparing its title.
    const QJsonObject request{{u"@type"_s, u"searchMessages"_s},
                              {u"chat_list"_s, QJsonObject{{u"@type"_s, u"chatListMain"_s}}},
                              {u"query"_s, title},
                              {u"offset"_s, QString()},
                              {u"limit"_s, 1},
                              {u"filter"_s, QJsonObject{{u"@type"_s, u"searchMessagesFilterAudio"_s}}},
                              {u"min_date"_s, 0},
                              {u"max_date"_s, 0}};
    const Answer found = co_await ask(request);
    // Without an answer the title stays as plain text with no track behind it.
    if (!self || !found)
        co_return;
    for (const QJsonValue &value : found.value->value("messages"_L1).toArray()) {
        const ChatMessagePtr message = TDParse::message(value.toObject());
        if (!message || !message->music || !message->music->file)
            continue;
        m_musicCandidate = message;
        const QString musicTitle = message->music->title.trimmed();
        // A track without a title of its own keeps the text that found it.
        m_musicTitle = musicTitle.isEmpty() ? title : musicTitle;
        emit musicChanged();
        co_return;
    }
}

// ---- actions

void ProfileDetailViewModel::togglePhoneHidden()
{
    m_phoneHidden = !m_phoneHidden;
    emit factsChanged();
}

QString ProfileDetailViewModel::cardLink() const
{
    if (!m_username.isEmpty())
        return BubbleLinkHosts::fromPreferences().publicLink(m_username);
    return u"tg://user?id="_s + QString::number(m_userId);
}

void ProfileDetailViewModel::shareCard()
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(cardLink());
    prompts().toast(u"profileDetailCardLinkCopied"_s);
}

void ProfileDetailViewModel::openChat()
{
    if (m_privateChatId)
        emit chatRequested(*m_privateChatId, shownName());
}

void ProfileDetailViewModel::openSearch()
{
    if (m_privateChatId)
        emit searchRequested(*m_privateChatId, shownName());
}

void ProfileDetailViewModel::tapMusic()
{
    // With a file the player toggles it; without one, listeners are asked to search for the title
    // shown.
    if (const qint64 file = musicFileId())
        detachTask(m_player->toggleAudio(file));
    else
        emit musicSearchRequested(m_musicTitle.trimmed());
}

void ProfileDetailViewModel::seekMusic(double fraction)
{
    // musicCurrent() is true only with a nonzero file id, which is read through the candidate and
    // its music, so both can be used below without a check.
    if (!musicCurrent())
        return;
    detachTask(m_player->seekFraction(m_musicCandidate->music->duration, fraction));
}

void ProfileDetailViewModel::takeMusicPick(AudioSearchModel *search)
{
    if (!search)
        return;
    QPointer<AudioSearchModel> from(search);
    // Each call adds a connection: calling again with the same search model would run pickMusic()
    // twice for one pick.
    connect(search, &AudioSearchModel::picked, this, [this, from](qint64 chatId, qint64 messageId) {
        if (!from)
            return;
        // The signal carries only ids, so the message itself is looked up in the model's rows.
        for (int row = 0; row < from->rowCount(); ++row) {
            const ChatMessagePtr message = from->messageAt(row);
            const qint64 rowChat = from->data(from->index(row), AudioSearchModel::ChatIdRole).toLongLong();
            // Message ids are unique only within a chat, so the chat has to match as well.
            if (message && rowChat == chatId && message->id == messageId) {
                pickMusic(message);
                return;
            }
        }
    });
}

void ProfileDetailViewModel::pickMusic(const ChatMessagePtr &message)
{
    if (!message)
        return;
    m_musicCandidate = message;
    const QString title = message->music ? message->music->title.trimmed() : QString();
    // A message without music or without a track title is shown by its text.
    m_musicTitle = title.isEmpty() ? message->text : title;
    emit musicChanged();
    // Whether the track is current, its position and its length all depend on the candidate, so
    // the playback values change along with the title.
    emit playbackChanged();
}

void ProfileDetailViewModel::call(bool video)
{
    if (!m_isBot && !m_isDeleted)
        emit callRequested(m_userId, video);
}

void ProfileDetailViewModel::openMainMiniApp()
{
    if (m_hasMainWebApp)
        emit miniAppRequested(m_userId, privateChatId(), shownName());
}

void ProfileDetailViewModel::openPhoto(int index)
{
    // The index and the list it counts in go out together, so the receiver need not read the
    // photos again.
    if (index >= 0 && index < m_photos.size())
        emit photosRequested(photoFileIds(), index);
}

void ProfileDetailViewModel::addToContacts()
{
    // m_busy is shared with the secret chat and block requests, so a tap while it is set does
    // nothing.
    if (m_busy || m_isBot || m_isDeleted || m_userId <= 0)
        return;
    detachTask(addContactAsync());
}

QCoro::Task<> ProfileDetailViewModel::addContactAsync()
{
    QPointer<ProfileDetailViewModel> self(this);
    setBusy(true);
    // The first name falls back to the display name, then the name handed in, then the id as text,
    // so it is not sent empty: user 42 without any name is added as "42".
    QString first = m_firstName.trimmed();
    if (first.isEmpty())
        first = m_displayName.trimmed();
    if (first.isEmpty())
        first = m_name.trimmed();
    if (first.isEmpty())
        first = QString::number(m_userId);
    const QJsonObject contact{{u"@type"_s, u"importedContact"_s},
                              {u"phone_number"_s, m_phoneNumber},
                              {u"first_name"_s, first},
                              {u"last_name"_s, m_lastName.trimmed()}};
    // The contact is added without sharing the signed-in user's own phone number.
    const QJsonObject request{{u"@type"_s, u"addContact"_s},
                              {u"user_id"_s, m_userId},
                              {u"contact"_s, contact},
                              {u"share_phone_number"_s, false}};
    const Answer answer = co_await ask(request);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so a failure frees the buttons too.
    setBusy(false);
    if (!answer) {
        prompts().toast(u"profileDetailAddFriendFailed"_s);
        co_return;
    }
    // Shown at once, without waiting for an "updateUser"; such an update sets the flag again from
    // TDLib's data.
    m_isContact = true;
    emit factsChanged();
    prompts().toast(u"profileDetailAddFriendDone"_s);
}

void ProfileDetailViewModel::startSecretChat()
{
    if (m_busy || m_isBot || m_isDeleted || m_userId <= 0)
        return;
    detachTask(secretChatAsync());
}

QCoro::Task<> ProfileDetailViewModel::secretChatAsync()
{
    QPointer<ProfileDetailViewModel> self(this);
    setBusy(true);
    const QJsonObject request = userRequest("createNewSecretChat", m_userId);
    const Answer answer = co_await ask(request);
    if (!self)
        co_return;
    setBusy(false);
    if (!answer) {
        prompts().toast(u"secretChatFailed"_s);
        co_return;
    }
    const auto id = TdJson::integer(*answer.value, "id"_L1);
    // An answer without a chat id leaves nothing to open, so no signal goes out.
    if (!id)
        co_return;
    // "?" is shownName()'s sign for a missing name; the chat then opens under the general secret
    // chat title instead.
    const QString name = shownName() == u"?"_s ? QString() : shownName();
    emit chatRequested(*id, name.isEmpty() ? AppStrings::t(u"secretChatTitle"_s) : name);
}

void ProfileDetailViewModel::toggleBlocked()
{
    // Bots can be blocked, so unlike in the two actions above they are not excluded here; the own
    // account is.
    if (m_busy || m_isSelf || m_isDeleted || m_userId <= 0)
        return;
    // The wanted state is settled at the tap, and the coroutine works from this argument, because
    // it changes m_isBlocked itself.
    detachTask(blockAsync(!m_isBlocked));
}

QCoro::Task<> ProfileDetailViewModel::blockAsync(bool block)
{
    QPointer<ProfileDetailViewModel> self(this);
    // Only blocking asks for confirmation; unblocking goes straight to the request.
    if (block) {
        ConfirmDialogOptions options;
        options.message = u"chatBlockUserMessage"_s;
        options.confirmText = u"chatBlockUserConfirm"_s;
        options.destructive = true;
        const QString title = u"chatBlockUserTitle"_s;
        const bool confirmed = co_await prompts().confirm(title, options);
        // The dialog can stay open for long, and the model may be gone when it closes. Nothing has
        // changed yet, so a refusal needs no undoing.
        if (!self || !confirmed)
            co_return;
    }
    setBusy(true);
    // Changes at once; set back when TDLib refuses.
    m_isBlocked = block;
    emit factsChanged();
    // A null block list takes the user off the list.
    const QJsonObject request{
        {u"@type"_s, u"setMessageSenderBlockList"_s},
        {u"sender_id"_s, QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, m_userId}}},
        {u"block_list"_s, block ? QJsonValue(QJsonObject{{u"@type"_s, u"blockListMain"_s}}) : QJsonValue()}};
    // Asked without ask(), whose Answer drops the error text that the toast below shows.
    ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    if (!self)
        co_return;
    setBusy(false);
    if (!answer) {
        // toggleBlocked() passed the opposite of the earlier state, so !block restores it.
        m_isBlocked = !block;
        emit factsChanged();
        prompts().toast(block ? AppStrings::t(u"chatBlockUserFailed"_s, {{u"value1"_s, answer.error}})
                              : AppStrings::t(u"topicPostContentActionFailed"_s));
        co_return;
    }
    if (block)
        prompts().toast(u"chatBlockUserDone"_s);
}
