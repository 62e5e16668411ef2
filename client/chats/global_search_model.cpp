/*
 * Searches through TDLib for the selected tab and publishes the hits as a list. search() notes tab
 * and query, raises m_generation and starts a detached coroutine: runChats() gathers chats,
 * contacts and public chats, runMessages() gathers messages of the main and archive lists. A run
 * that was not overtaken ends in finish(), which stores its hits by tab, and showSelected() passes
 * the selected tab's hits to the list model. The coroutines can outlive the model, so they watch
 * it through a QPointer, and they compare the generation to notice a newer search. open() turns a
 * shown hit back into a signal that names a chat or message.
 */
#include "global_search_model.h"

#include "chat_rows_model.h"
#include "detached_task.h"

#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "settings/app_lock_controller.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QJsonObject request(const char *type, std::initializer_list<std::pair<QString, QJsonValue>> fields)
{
    QJsonObject r{{u"@type"_s, QString::fromLatin1(type)}};
    for (const auto &[key, value] : fields)
        r.insert(key, value);
    return r;
}

// An id as TDLib may give it: an integer, a real number (truncated) or a decimal text.
std::optional<qint64> idOf(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const qint64 id = value.toString().toLongLong(&ok);
        // The text has to be a number as a whole: "12x" gives no id rather than 12.
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}

QString kindName(SearchHit::Kind kind)
{
    switch (kind) {
    case SearchHit::Kind::chat:
        return u"chat"_s;
    case SearchHit::Kind::user:
        return u"user"_s;
    default:
        return u"message"_s;
    }
}

// The keys repeat role names of ChatRowsModel::roleNames(), so a name changed there has to change
// here too. Missing optional values become an empty text or 0, where that model gives an invalid
// variant.
QVariantMap chatRowOf(const ChatSummary &c)
{
    return {{u"chatId"_s, c.id},
            {u"title"_s, c.title},
            {u"lastMessageText"_s, c.lastMessageText},
            {u"lastMessageDate"_s, c.lastMessageDate},
            {u"lastSenderName"_s, c.lastSenderName.value_or(QString())},
            {u"unreadCount"_s, c.unreadCount},
            {u"isPinned"_s, c.isPinned},
            {u"isMuted"_s, c.isMuted},
            {u"isMarkedAsUnread"_s, c.isMarkedAsUnread},
            {u"kind"_s, int(c.kind)},
            {u"photoFileId"_s, c.photo ? c.photo->id : qint64(0)},
            {u"draftText"_s, c.draftText},
            {u"userId"_s, c.userId.value_or(0)},
            {u"isPremium"_s, c.isPremium},
            {u"isBot"_s, c.isBot},
            {u"hasMainWebApp"_s, c.hasMainWebApp},
            {u"accentColorId"_s, c.accentColorId},
            {u"emojiStatusId"_s, c.emojiStatusId ? QString::number(c.emojiStatusId) : QString()},
            {u"isProxySponsored"_s, c.isProxySponsored},
            {u"isSavedMessages"_s, c.isSavedMessages}};
}

} // namespace

// ---- results list

int SearchHitListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_hits.size()); }

QVariant SearchHitListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const SearchHit &hit = m_hits.at(index.row());
    switch (role) {
    case KindRole:
        return kindName(hit.kind);
    case TitleRole:
        return hit.title;
    case SubtitleRole:
        return hit.subtitle;
    case DateLabelRole:
        return hit.dateLabel;
    case AvatarFileIdRole:
        return hit.avatar ? hit.avatar->id : qint64(0);
    case ThumbnailFileIdRole:
        return hit.thumbnail ? hit.thumbnail->id : qint64(0);
    case IconRole:
        return hit.icon;
    case TintRole:
        return hit.tint;
    case IsVideoRole:
        return hit.chatMessage && hit.chatMessage->video.has_value();
    case ChatIdRole:
        // A message hit carries its chat id, a chat hit has it in its record, and a user hit has
        // neither and gives 0 until openUser() has found the chat.
        return hit.chatId.value_or(hit.chatSummary ? hit.chatSummary->id : 0);
    case ChatRowRole:
        return hit.chatSummary ? chatRowOf(*hit.chatSummary) : QVariantMap();
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchHitListModel::roleNames() const
{
    return {{KindRole, "kind"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {DateLabelRole, "dateLabel"},
            {AvatarFileIdRole, "avatarFileId"},
            {ThumbnailFileIdRole, "thumbnailFileId"},
            {IconRole, "icon"},
            {TintRole, "tint"},
            {IsVideoRole, "isVideo"},
            {ChatIdRole, "chatId"},
            {ChatRowRole, "chatRow"}};
}

// Resets the list without comparing; showSelected() does the comparison first and spares the view
// a needless reset.
void SearchHitListModel::setHits(const QList<SearchHit> &hits)
{
    // A new answer is a new source for the list.
    beginResetModel();
    m_hits = hits;
    endResetModel();
    emit countChanged();
}

// ---- the search

GlobalSearchModel::GlobalSearchModel(QObject *parent) : GlobalSearchModel(nullptr, parent) {}

GlobalSearchModel::GlobalSearchModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    // Opened with the decoy PIN, the search finds nothing.
    connect(&AppLockController::shared(), &AppLockController::changed, this, [this] {
        // m_results stays untouched, so the hits return without a new search once the decoy state
        // ends.
        showSelected();
        emit changed();
    });
}

// A client set explicitly wins; otherwise it is looked up on each call, so the result can be null
// or differ from one call to the next.
TdClient *GlobalSearchModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void GlobalSearchModel::setClient(TdClient *client)
{
    if (m_client == client)
        return;
    m_client = client;
    // The own user id belongs to the account of the client. Kept across a change, it would mark
    // the wrong chat as Saved Messages.
    m_meUserId.reset();
    // Answers from the other client are dropped.
    ++m_generation;
    emit clientChanged();
}

QString GlobalSearchModel::tabLabel(Tab tab)
{
    switch (tab) {
    case Chats:
        return AppStrings::t(u"audioSearchChatTab"_s);
    case Posts:
        // The brackets are removed for the tab only; messageHit() uses the same text unchanged as
        // the title of a message without text.
        return telegramText(u"chatSearchMessageResultLabel"_s).remove(u'[').remove(u']');
    case Media:
        return telegramText(u"sharedMediaPhotosAndVideos"_s);
    case Links:
        return telegramText(u"sharedMediaLinks"_s);
    case Files:
        return telegramText(u"topicPostContentFile"_s);
    case Music:
        return AppStrings::t(u"profileDetailMusic"_s);
    default:
        return telegramText(u"sharedMediaVoice"_s);
    }
}

// The position in the list equals the tab's number, so an index picked by the user can go straight
// to search(). This needs the tabs numbered from 0 to TabCount - 1 without gaps.
QStringList GlobalSearchModel::tabLabels() const
{
    QStringList labels;
    for (int t = 0; t < TabCount; ++t)
        labels << tabLabel(Tab(t));
    return labels;
}

// Posts takes the empty filter, which lets messages of every type through. Chats never gets here
// from search(), which sends that tab to runChats().
QString GlobalSearchModel::messageFilter(Tab tab)
{
    switch (tab) {
    case Media:
        return u"searchMessagesFilterPhotoAndVideo"_s;
    case Links:
        return u"searchMessagesFilterUrl"_s;
    case Files:
        return u"searchMessagesFilterDocument"_s;
    case Music:
        return u"searchMessagesFilterAudio"_s;
    case Voice:
        return u"searchMessagesFilterVoiceNote"_s;
    default:
        return u"searchMessagesFilterEmpty"_s;
    }
}

std::optional<QString> GlobalSearchModel::usernameOf(const QString &query)
{
    QString text = query.trimmed();
    static const QRegularExpression link(u"(?:https?://)?(?:t\\.me|telegram\\.me)/(@?[A-Za-z0-9_]+)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = link.match(text); m.hasMatch())
        text = m.captured(1);
    if (text.startsWith(u'@'))
        text.remove(0, 1);
    static const QRegularExpression name(u"^[A-Za-z0-9_]{3,32}$"_s);
    if (!name.match(text).hasMatch())
        return std::nullopt;
    return text;
}

// Megabytes are tested first and keep one decimal, kilobytes are rounded to whole numbers: 1000
// gives "1000 B", 1536 gives "2 KB" and 1572864 gives "1.5 MB".
QString GlobalSearchModel::fileSize(qint64 bytes)
{
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + u" MB"_s;
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    return QString::number(qint64(std::llround(double(bytes) / 1024.0))) + u" KB"_s;
}

// The chat must not be null. Its isSavedMessages has to be set before this call, because the title
// is chosen from it here.
SearchHit GlobalSearchModel::chatHit(const ChatSummaryPtr &chat)
{
    SearchHit hit;
    hit.kind = SearchHit::Kind::chat;
    hit.chatSummary = chat;
    hit.title = chat->isSavedMessages ? AppStrings::t(u"savedMessagesTitle"_s) : chat->title;
    hit.userId = chat->userId;
    hit.icon = u"chat"_s;
    return hit;
}

// Saved Messages is the private chat with oneself, so the other side's user id is compared with
// the own one. Without an own id the answer is false for each chat.
bool GlobalSearchModel::isSavedMessagesChat(const QJsonObject &chat, std::optional<qint64> meUserId)
{
    const auto type = TdJson::obj(chat, "type"_L1);
    return meUserId && type && TdText::str(*type, "@type"_L1) == u"chatTypePrivate"_s
        && TdJson::integer(*type, "user_id"_L1) == meUserId;
}

QCoro::Task<std::optional<qint64>> GlobalSearchModel::meUserId()
{
    // Asked from TDLib once and then kept; a failed request leaves it empty, so the next search
    // asks again.
    if (m_meUserId)
        co_return m_meUserId;
    QPointer<GlobalSearchModel> self(this);
    TdClient *client = this->client();
    if (!client)
        co_return std::nullopt;
    std::optional<qint64> id;
    try {
        const QJsonObject r0 = request("getMe", {});
        id = TdJson::integer(co_await client->query(r0), "id"_L1);
    } catch (...) {
        // Unknown: no chat is taken for Saved Messages.
    }
    // The model may be gone or may have another client after the wait. The id then belongs to the
    // other account and must not be stored.
    if (!self || client != self->client())
        co_return std::nullopt;
    m_meUserId = id;
    co_return id;
}

SearchHit GlobalSearchModel::userHit(qint64 userId, const QJsonObject &user)
{
    SearchHit hit;
    hit.kind = SearchHit::Kind::user;
    hit.title = TDParse::userName(user);
    const auto usernames = TdJson::obj(user, "usernames"_L1);
    const QString editable
        = usernames ? TdText::str(*usernames, "editable_username"_L1).value_or(QString()) : QString();
    // The username is preferred as the second line; a user without one shows the status instead.
    hit.subtitle = !editable.isEmpty() ? u"@"_s + editable : TDParse::userStatus(user);
    hit.avatar = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
    hit.userId = userId;
    hit.tint = QColor::fromRgba(0xFF12B7F5);
    hit.icon = u"chat"_s;
    return hit;
}

// Title, subtitle and look are chosen separately, each with its own order of precedence. A
// document without a file name, for example, takes its title from a later case but still shows its
// size and the document icon.
SearchHit GlobalSearchModel::messageHit(const ChatMessagePtr &message, qint64 chatId, const QString &sourceTitle,
                                        const std::optional<TdFileRef> &sourcePhoto)
{
    SearchHit hit;
    hit.kind = SearchHit::Kind::message;
    hit.chatMessage = message;
    hit.chatId = chatId;
    const QString imageText = telegramText(u"composerImagePreview"_s);
    const QString videoText = telegramText(u"chatVideoPlaceholder"_s);
    const QString text = message->text.trimmed();
    // The first match wins, so a video with a caption is titled as a video and the caption goes to
    // the subtitle.
    if (message->document && !message->document->fileName.isEmpty())
        hit.title = message->document->fileName;
    else if (message->music && !message->music->title.isEmpty())
        hit.title = message->music->title;
    else if (message->voice)
        hit.title = telegramText(u"sharedMediaVoiceMessages"_s);
    else if (message->video)
        hit.title = videoText;
    else if (message->image)
        hit.title = imageText;
    else
        hit.title = text.isEmpty() ? telegramText(u"chatSearchMessageResultLabel"_s) : text;

    QStringList parts;
    if (message->document && message->document->size > 0)
        parts << fileSize(message->document->size);
    if (message->music && message->music->performer && !message->music->performer->isEmpty())
        parts << *message->music->performer;
    // Seconds are padded to two digits: 65 seconds give 65 / 60 = 1 and 65 % 60 = 5, shown as
    // "1:05".
    if (message->voice && message->voice->duration > 0)
        parts << QStringLiteral("%1:%2")
                     .arg(message->voice->duration / 60)
                     .arg(message->voice->duration % 60, 2, 10, QLatin1Char('0'));
    if (!sourceTitle.isEmpty())
        parts << sourceTitle;
    // Line breaks become spaces because the subtitle joins its parts into one line. Text equal to
    // the image or video placeholder is left out, since it would only repeat the title.
    if (!message->document && !message->music && !message->voice) {
        QString flat = text;
        flat.replace(u'\n', u' ');
        if (!flat.isEmpty() && flat != imageText && flat != videoText)
            parts << flat;
    }
    hit.subtitle = parts.join(u" · "_s);
    hit.dateLabel = DateText::listLabelAt(message->date, QDateTime::currentDateTime());
    hit.date = message->date;
    hit.sourceTitle = sourceTitle;
    hit.avatar = sourcePhoto;
    // Falls back to the cover of a music track when the message has no image.
    hit.thumbnail = message->image ? std::optional<TdFileRef>(message->image)
                                   : (message->music ? message->music->cover : std::nullopt);

    struct Look {
        QString icon;
        QRgb tint;
    };
    // A tint of 0 means none. It cannot clash with a real one, as the tints below all have full
    // alpha.
    Look look{u"chat"_s, 0};
    if (message->document)
        look = {u"document"_s, 0xFF4AA3F0};
    else if (message->music)
        look = {u"music"_s, 0xFFFF8A2A};
    else if (message->voice)
        look = {u"mic"_s, 0xFF28A878};
    else if (message->linkPreview)
        look = {u"link"_s, 0xFF8E7BFF};
    else if (message->video)
        look = {u"video"_s, 0xFF7B61FF};
    else if (message->image)
        look = {u"photo"_s, 0xFF15A7F7};
    hit.icon = look.icon;
    // Plain text takes the brand colour, which the view knows.
    hit.tint = look.tint ? QColor::fromRgba(look.tint) : QColor();
    return hit;
}

// Moves without wrapping round: of 5 rows, 4 moved by 1 stays at 4. With no highlight yet, a step
// down starts at row 0 and a step up at row 4; an empty list gives -1.
int GlobalSearchModel::movedHighlight(int current, int delta, int count)
{
    if (count <= 0)
        return -1;
    if (current < 0)
        return delta > 0 ? 0 : count - 1;
    return std::clamp(current + delta, 0, count - 1);
}

// Keeps the highlight valid after the list changes: row 7 of a list that now has 3 rows becomes 2.
// No highlight stays -1 instead of jumping to the first row.
int GlobalSearchModel::clampedHighlight(int current, int count)
{
    if (count <= 0 || current < 0)
        return -1;
    return std::min(current, count - 1);
}

// The order of the tests matters. The decoy state hides everything else, and existing hits come
// before loading, so that a list still on screen is not replaced by a loading sign.
QString GlobalSearchModel::resultsState() const
{
    if (AppLockController::shared().decoyActive())
        return u"empty"_s;
    if (m_query.isEmpty() && m_tab == Chats)
        return u"placeholder"_s;
    if (m_shown.count() > 0)
        return u"results"_s;
    return loading() ? u"loading"_s : u"empty"_s;
}

void GlobalSearchModel::search(const QString &query, int tab)
{
    // A tab number outside the range is moved to the nearest tab, since it later serves as an
    // index into m_results.
    const Tab t = Tab(std::clamp(tab, 0, int(TabCount) - 1));
    m_tab = t;
    m_query = query.trimmed();
    // Only the chat tab has nothing to search without a query. The other tabs go on with an empty
    // query and list messages by their filter alone.
    if (m_query.isEmpty() && t == Chats) {
        // Raised here too, so that a search still running cannot fill the list after the query was
        // cleared.
        ++m_generation;
        m_loading.remove(Chats);
        m_results[Chats].clear();
        showSelected();
        emit changed();
        return;
    }
    const quint64 generation = ++m_generation;
    // Has to come before the coroutine is started: it runs at once up to its first real wait, and
    // without a client it reaches finish() before search() returns.
    m_loading.insert(t);
    showSelected();
    emit changed();
    if (t == Chats)
        detach(runChats(m_query, generation));
    else
        detach(runMessages(m_query, t, generation));
}

void GlobalSearchModel::showSelected()
{
    static const QList<SearchHit> none;
    const QList<SearchHit> &hits = AppLockController::shared().decoyActive() ? none : m_results.at(m_tab);
    // Earlier results stay while a newer search of the tab loads.
    const QList<SearchHit> &shown = m_shown.hits();
    // Records are compared by pointer and not by content. User hits have no record, so their id
    // and title tell them apart.
    const bool same = shown.size() == hits.size()
        && std::equal(shown.cbegin(), shown.cend(), hits.cbegin(), [](const SearchHit &a, const SearchHit &b) {
                          return a.chatSummary == b.chatSummary && a.chatMessage == b.chatMessage
                              && a.userId == b.userId && a.title == b.title;
                      });
    if (!same)
        m_shown.setHits(hits);
}

// The results go in under their tab even when another one is selected. The last signal is needed
// although the shown list may be unchanged, because the loading state has ended.
void GlobalSearchModel::finish(Tab tab, quint64 generation, const QString &query, const QList<SearchHit> &hits)
{
    if (generation != m_generation || query != m_query)
        return;
    m_results[tab] = hits;
    m_loading.remove(tab);
    if (tab == m_tab)
        showSelected();
    emit changed();
}

// Collects hits in a fixed order: known chats, contacts, public chats, then the chat with exactly
// the given username. The query is taken by value because the coroutine still reads it after
// search() has returned and m_query may have changed.
QCoro::Task<> GlobalSearchModel::runChats(QString query, quint64 generation)
{
    QPointer<GlobalSearchModel> self(this);
    TdClient *client = this->client();
    if (!client) {
        finish(Chats, generation, query, {});
        co_return;
    }
    QList<SearchHit> hits;
    // Both sets prevent repeats across the four sources. A private chat enters its user as well,
    // so a contact already listed as a chat does not appear again as a user.
    QSet<qint64> chatIds;
    QSet<qint64> userIds;
    const std::optional<qint64> me = co_await meUserId();
    if (!self)
        co_return;
    auto addChat = [&](qint64 chatId) -> QCoro::Task<> {
        if (chatIds.contains(chatId))
            co_return;
        // Entered before the wait, so an id that could not be loaded is not asked for again by a
        // later source.
        chatIds.insert(chatId);
        const std::optional<TdChat> chat = co_await AccountSession::of(*client).chats().chat(chatId);
        // A chat that is not found or cannot be parsed is left out without ending the search.
        if (const ChatSummaryPtr summary = chat ? TDParse::chat(chat->object) : nullptr) {
            summary->isSavedMessages = isSavedMessagesChat(chat->object, me);
            hits << chatHit(summary);
            if (summary->userId)
                userIds.insert(*summary->userId);
        }
    };
    // A newer search makes the rest of this one pointless.
    auto stale = [&] { return !self || generation != m_generation; };

    QList<qint64> found;
    try {
        const QJsonObject r2 = request("searchChats", {{u"query"_s, query}, {u"limit"_s, 50}});
        const QJsonObject answer = co_await client->query(r2);
        found = TdJson::int64Array(answer, "chat_ids"_L1).value_or(QList<qint64>());
    } catch (...) {
        // Without the first answer the whole search ends empty. The later sources swallow their
        // errors instead and keep the hits collected so far.
        if (self)
            finish(Chats, generation, query, {});
        co_return;
    }
    for (qint64 id : found.mid(0, 50)) {
        if (stale())
            co_return;
        co_await addChat(id);
    }
    try {
        const QJsonObject r3 = request("searchContacts", {{u"query"_s, query}, {u"limit"_s, 50}});
        const QJsonObject answer = co_await client->query(r3);
        for (qint64 userId : TdJson::int64Array(answer, "user_ids"_L1).value_or(QList<qint64>())) {
            if (stale())
                co_return;
            if (userIds.contains(userId))
                continue;
            // Noted even if the lookup then finds no user, so a repeated id costs no second
            // lookup.
            userIds.insert(userId);
            if (const std::optional<TdUser> user = co_await AccountSession::of(*client).users().user(userId))
                hits << userHit(userId, user->object);
        }
    } catch (...) {}
    try {
        const QJsonObject r5 = request("searchPublicChats", {{u"query"_s, query}});
        const QJsonObject answer = co_await client->query(r5);
        // The request has no limit of its own, so the answer is cut to its first 30 chats.
        for (qint64 id : TdJson::int64Array(answer, "chat_ids"_L1).value_or(QList<qint64>()).mid(0, 30)) {
            if (stale())
                co_return;
            co_await addChat(id);
        }
    } catch (...) {}
    // An exact username can name a chat the other sources missed; addChat() drops it if it is
    // already listed.
    if (const auto username = usernameOf(query); username && !stale()) {
        try {
            const QJsonObject r6 = request("searchPublicChat", {{u"username"_s, *username}});
            const QJsonObject chat = co_await client->query(r6);
            if (const auto id = TdJson::integer(chat, "id"_L1))
                co_await addChat(*id);
        } catch (...) {}
    }
    if (!self)
        co_return;
    finish(Chats, generation, query, hits);
}

// Returns an empty array on an error, so that a failure in one chat list does not lose the
// messages of the other. Each list gives at most 60 messages.
QCoro::Task<QJsonArray> GlobalSearchModel::searchInList(QString list, QString filter, QString query)
{
    TdClient *client = this->client();
    if (!client)
        co_return QJsonArray();
    try {
        const QJsonObject r7 = request("searchMessages",
                                       {{u"chat_list"_s, QJsonObject{{u"@type"_s, list}}},
                                        {u"query"_s, query},
                                        {u"offset"_s, QString()},
                                        {u"limit"_s, 60},
                                        {u"filter"_s, QJsonObject{{u"@type"_s, filter}}},
                                        {u"min_date"_s, 0},
                                        {u"max_date"_s, 0}});
        const QJsonObject answer = co_await client->query(r7);
        co_return answer.value("messages"_L1).toArray();
    } catch (...) {}
    co_return QJsonArray();
}

// Asks for the two lists one after the other and checks after each wait, so an overtaken search
// sends no further requests.
QCoro::Task<> GlobalSearchModel::runMessages(QString query, Tab tab, quint64 generation)
{
    QPointer<GlobalSearchModel> self(this);
    TdClient *client = this->client();
    if (!client) {
        finish(tab, generation, query, {});
        co_return;
    }
    const QString filter = messageFilter(tab);
    QJsonArray found = co_await searchInList(u"chatListMain"_s, filter, query);
    if (!self || generation != m_generation)
        co_return;
    const QJsonArray archived = co_await searchInList(u"chatListArchive"_s, filter, query);
    if (!self || generation != m_generation)
        co_return;
    for (const QJsonValue &v : archived)
        found.append(v);
    // Needed before the loop, where it decides which source chat is titled as Saved Messages.
    const std::optional<qint64> me = co_await meUserId();
    if (!self || generation != m_generation)
        co_return;
    QList<SearchHit> hits;
    QSet<QString> seen;
    QHash<qint64, std::pair<QString, std::optional<TdFileRef>>> sources;
    for (const QJsonValue &v : std::as_const(found)) {
        const QJsonObject object = v.toObject();
        const std::optional<qint64> chatId = idOf(object.value("chat_id"_L1));
        const ChatMessagePtr message = TDParse::message(object);
        if (!chatId || !message)
            continue;
        // A message id is unique only within its chat, so the key joins both: message 42 of chat 5
        // gives "5:42".
        const QString key = QString::number(*chatId) + u':' + QString::number(message->id);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The source chat of each hit, from the chat store.
        std::pair<QString, std::optional<TdFileRef>> source;
        if (const std::optional<TdChat> chat = co_await AccountSession::of(*client).chats().chat(*chatId)) {
            const QString title = isSavedMessagesChat(chat->object, me)
                ? AppStrings::t(u"savedMessagesTitle"_s)
                : TdText::name(chat->object, "title"_L1).value_or(QString());
            source = {title, chat->photo};
        }
        // Loading the source chat is a wait as well, so the model and generation are checked again
        // for each message.
        if (!self || generation != m_generation)
            co_return;
        hits << messageHit(message, *chatId, source.first, source.second);
    }
    // Puts the newest first across both lists. The stable sort keeps messages of the same date in
    // the order found, main list before archive.
    std::stable_sort(hits.begin(), hits.end(), [](const SearchHit &a, const SearchHit &b) { return a.date > b.date; });
    finish(tab, generation, query, hits);
}

// Relies on the hit builders: messageHit() sets the chat id and message, chatHit() the record and
// userHit() the user id, so the optional values can be read without a check. A row outside the
// list, such as a highlight of -1, does nothing.
void GlobalSearchModel::open(int row)
{
    if (row < 0 || row >= m_shown.count())
        return;
    // A copy, because a slot of the signals below may start a new search and replace the list
    // while the hit is in use.
    const SearchHit hit = m_shown.hits().at(row);
    switch (hit.kind) {
    case SearchHit::Kind::message:
        emit messageOpened(*hit.chatId, hit.chatMessage->id, hit.sourceTitle.isEmpty() ? hit.title : hit.sourceTitle);
        break;
    case SearchHit::Kind::chat:
        emit chatOpened(hit.chatSummary->id, hit.chatSummary->title);
        break;
    case SearchHit::Kind::user:
        detach(openUser(*hit.userId));
        break;
    }
}

// A user hit has no chat yet, so TDLib is asked for the private chat with that user before
// chatOpened can name it. If the request fails or the model is gone, no signal is sent.
QCoro::Task<> GlobalSearchModel::openUser(qint64 userId)
{
    QPointer<GlobalSearchModel> self(this);
    TdClient *client = this->client();
    if (!client)
        co_return;
    ChatSummaryPtr chat;
    try {
        const QJsonObject r9 = request("createPrivateChat", {{u"user_id"_s, userId}, {u"force"_s, false}});
        const QJsonObject answer = co_await client->query(r9);
        chat = TDParse::chat(answer);
    } catch (...) {}
    if (!self || !chat)
        co_return;
    emit chatOpened(chat->id, chat->title);
}
