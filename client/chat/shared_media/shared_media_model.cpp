/*
 * Shows the shared media of one chat, or of the main and archive chat lists when global search is
 * in use, as a list model with one tab per kind of message. Starting, selecting a tab, searching
 * and scrolling all lead to load(), which pages through TDLib with searchList() and stores the
 * messages per tab. rebuild() then filters and orders the current tab's messages into m_shown, the
 * rows that data() describes. Sender names, chat titles and file states arrive later and refresh
 * the rows. A generation counter makes answers to an outdated search or a hidden model fall away,
 * and nothing loads before start().
 */
#include "shared_media_model.h"

#include "components/client_context.h"
#include "components/date_text.h"
#include "components/decoy_state.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

Q_LOGGING_CATEGORY(lcSharedMedia, "vesk.chat.sharedmedia")

namespace {

// Music has no case of its own: it gets the audio filter through the default, as would a tab added
// without a case here.
const char *filterOf(int tab)
{
    switch (tab) {
    case SharedMediaModel::PhotosAndVideos:
        return "searchMessagesFilterPhotoAndVideo";
    case SharedMediaModel::Files:
        return "searchMessagesFilterDocument";
    case SharedMediaModel::Links:
        return "searchMessagesFilterUrl";
    case SharedMediaModel::Voice:
        return "searchMessagesFilterVoiceNote";
    case SharedMediaModel::Videos:
        return "searchMessagesFilterVideo";
    default:
        return "searchMessagesFilterAudio";
    }
}

// A text of nothing but line breaks and spaces comes out empty, which the callers use to move on
// to their fallback title.
QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed(); }

// Message ids repeat between chats, so the chat id is part of the key: message 12 of chat 5 gives
// "5:12".
QString keyOf(const ChatMessage &m) { return QString::number(m.chatId) + QLatin1Char(':') + QString::number(m.id); }

QString dateLabel(qint64 date) { return DateText::listLabelAt(date, QDateTime::currentDateTime()); }

// Empty parts are left out before joining, so that a missing performer or source leaves no
// separator with nothing beside it.
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(QStringLiteral(" · "));
}

// A message that cannot be parsed becomes null and searchList() skips it, so that one bad message
// does not cost the whole page.
ChatMessagePtr parsed(const QJsonValue &value)
{
    try {
        return TDParse::message(value.toObject());
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

SharedMediaModel::SharedMediaModel(QObject *parent) : SharedMediaModel(nullptr, nullptr, nullptr, parent) {}

SharedMediaModel::SharedMediaModel(TdClient *client, MusicPlayerController *player, VoicePlayer *voice, QObject *parent)
    : QAbstractListModel(parent),
      m_client(client),
      m_player(player),
      m_voice(voice)
{
    // The model's own voice player is its child. The destructor tells it from a player passed in
    // by that parent, and disposes only of its own.
    if (!m_voice)
        m_voice = new VoicePlayer(this);
    // Each new keystroke restarts the single shot, so the search runs once, after typing has
    // paused for the whole interval.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kSearchDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &SharedMediaModel::applySearch);
    // Without a player here, start() takes the shared one and makes the same connection, so the
    // music roles stay false until then.
    if (m_player)
        connect(m_player, &MusicPlayerController::changed, this, [this] {
            refreshRoles({MusicActiveRole, InPlaylistRole});
        });
    // The subtitle is refreshed with the voice roles because a voice row shows the playback
    // position in it.
    connect(m_voice, &VoicePlayer::changed, this, [this] {
        refreshRoles({VoiceCurrentRole, VoicePlayingRole, VoiceLoadingRole, VoiceProgressRole, SubtitleRole});
    });
    setDecoyState(DecoyState::installed());
}

void SharedMediaModel::setDecoyState(DecoyState *state)
{
    if (m_decoy == state)
        return;
    // The old state must be let go first, or its changes would go on calling followDecoy() for a
    // state that no longer counts.
    disconnect(m_decoyConnection);
    m_decoy = state;
    if (state)
        m_decoyConnection = connect(state, &DecoyState::decoyActiveChanged, this, &SharedMediaModel::followDecoy);
    // Called directly as well, since the new state may already differ from the old one and would
    // send no signal for that.
    followDecoy();
}

bool SharedMediaModel::hidden() const { return DecoyState::hides(m_decoy); }

void SharedMediaModel::followDecoy()
{
    if (hidden()) {
        // Nothing loaded is kept; answers in flight are dropped.
        ++m_generation;
        m_items.clear();
        m_loading.clear();
        m_fileStates.clear();
        m_trackedFiles.clear();
        m_sourceTitles.clear();
        m_askedTitles.clear();
        m_allVideos.clear();
    }
    // Needed both ways: while hidden it empties the shown rows, and afterwards it announces that
    // the body state has changed. Only the current tab is loaded again here; the others load when
    // they are selected.
    rebuild();
    if (m_started && !hidden()) {
        [[maybe_unused]] QCoro::Task<> running = load(m_tab, false);
    }
}

SharedMediaModel::~SharedMediaModel()
{
    m_debounce.stop();
    // A playing voice note stops with the screen; music keeps playing in the app's player.
    if (m_voice && m_voice->parent() == this)
        m_voice->dispose();
}

// Looked up on each call, so the result can be null before a client is available. The steps that
// send requests each check it for themselves.
TdClient *SharedMediaModel::client() const { return m_client ? m_client : ClientContext::of(this); }

void SharedMediaModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit optionsChanged();
}

// Ignored once started, because the pages already loaded and their paging position belong to the
// earlier chat.
void SharedMediaModel::setChatId(qint64 id)
{
    if (m_chatId == id || m_started)
        return;
    m_chatId = id;
    emit optionsChanged();
}

// The title is also what sourceTitleFor() falls back to, so the rows that name their source have
// to be refreshed with it.
void SharedMediaModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit optionsChanged();
    refreshRoles({SubtitleRole, SourceLineRole});
}

// An out-of-range tab is moved to the nearest valid one here, while select() ignores it. After
// start() the call has no effect.
void SharedMediaModel::setInitialTab(int tab)
{
    tab = std::clamp(tab, 0, int(TabCount) - 1);
    if (m_initialTab == tab || m_started)
        return;
    m_initialTab = tab;
    m_tab = tab;
    emit optionsChanged();
    emit tabChanged();
}

// Takes effect once. Without a client it returns before setting m_started, so a later call can
// still start the model.
void SharedMediaModel::start()
{
    if (m_started)
        return;
    TdClient *td = client();
    if (!td)
        return;
    m_started = true;
    m_tab = m_initialTab;
    if (!m_player) {
        m_player = &MusicPlayerController::shared();
        connect(m_player, &MusicPlayerController::changed, this, [this] {
            refreshRoles({MusicActiveRole, InPlaylistRole});
        });
    }
    // Subscribed before the first load, so that file changes arriving while the page is being
    // fetched or shown are not missed for files already tracked.
    td->updates().subscribe(this, {"updateFile"}, [this](const QJsonObject &update) {
        const QJsonValue file = update.value(QLatin1StringView("file"));
        if (file.isObject())
            applyFile(file.toObject());
    });
    emit tabChanged();
    [[maybe_unused]] QCoro::Task<> running = load(m_tab, false);
}

// The rows are rebuilt before loading, so that the new tab at once shows what it has, or nothing,
// and not the rows of the old tab. load() returns early for a tab that has its first page, and
// tries again for one whose first page failed.
void SharedMediaModel::select(int tab)
{
    if (tab < 0 || tab >= TabCount)
        return;
    if (m_tab != tab) {
        m_tab = tab;
        emit tabChanged();
        rebuild();
    }
    if (m_started) {
        [[maybe_unused]] QCoro::Task<> running = load(tab, false);
    }
}

// Only the typed text changes here. The rows are still filtered by m_query until the timer runs
// applySearch().
void SharedMediaModel::setSearchText(const QString &text)
{
    m_typed = text;
    m_debounce.start();
}

void SharedMediaModel::applySearch()
{
    m_query = m_typed;
    emit queryChanged();
    // Loads in flight belong to the old text: their answers are dropped, and each tab loads
    // again for the new one.
    ++m_generation;
    m_items.clear();
    // Without this, load() would take the overtaken request for a running one and refuse to ask
    // for the new text. The old request sees the changed generation and leaves the set alone.
    m_loading.clear();
    rebuild();
    if (m_started) {
        [[maybe_unused]] QCoro::Task<> running = load(m_tab, false);
    }
}

// After the rebuild, states are asked for all loaded messages of the tab and not just the shown
// ones, since a file without a known state counts as not downloaded and its answer can move it to
// the other side of the filter.
void SharedMediaModel::setFileFilter(int filter)
{
    filter = std::clamp(filter, 0, 2);
    if (int(m_filter) == filter)
        return;
    m_filter = FileFilter(filter);
    emit filterChanged();
    rebuild();
    if (const auto it = m_items.constFind(m_tab); it != m_items.cend())
        primeFileStates(it->items);
}

// Can be called freely while scrolling: load() itself turns the call away when the tab is busy,
// has no first page yet or has reached its end.
void SharedMediaModel::loadMore()
{
    if (!m_started)
        return;
    [[maybe_unused]] QCoro::Task<> running = load(m_tab, true);
}

bool SharedMediaModel::hasMore() const
{
    if (hidden())
        return false;
    const auto it = m_items.constFind(m_tab);
    return it != m_items.cend() && it->more;
}

// Four answers: "loading" for a tab with no stored page, including one whose first page failed;
// "empty" for a loaded tab without messages; "noMatches" when it has messages but none passes the
// filters; "items" otherwise. A hidden model says "empty", so that it does not appear to wait for
// something.
QString SharedMediaModel::bodyState() const
{
    if (hidden())
        return QStringLiteral("empty");
    const auto it = m_items.constFind(m_tab);
    if (it == m_items.cend())
        return QStringLiteral("loading");
    if (it->items.isEmpty())
        return QStringLiteral("empty");
    return m_shown.isEmpty() ? QStringLiteral("noMatches") : QStringLiteral("items");
}

// True only for a further page. While the first page is on its way the tab is not in m_items, and
// bodyState() reports that instead.
bool SharedMediaModel::loadingMore() const { return m_items.contains(m_tab) && m_loading.contains(m_tab); }

QString SharedMediaModel::searchHint() const
{
    return AppStrings::t(m_tab == Videos ? QStringLiteral("sharedMediaSearchVideosHint")
                                         : QStringLiteral("sharedMediaSearchFilesHint"));
}

// Nothing means the tab has not been loaded; an empty list means it was loaded and holds no
// messages.
std::optional<QList<ChatMessagePtr>> SharedMediaModel::loaded(int tab) const
{
    const auto it = m_items.constFind(tab);
    if (it == m_items.cend())
        return std::nullopt;
    return it->items;
}

std::optional<SharedFileState> SharedMediaModel::fileState(qint64 fileId) const
{
    const auto it = m_fileStates.constFind(fileId);
    if (it == m_fileStates.cend())
        return std::nullopt;
    return *it;
}

// --- Loading ---

QCoro::Task<> SharedMediaModel::load(int tab, bool further)
{
    // At most one load runs for each tab, and a hidden model asks for nothing.
    TdClient *td = client();
    if (!td || m_loading.contains(tab) || hidden())
        co_return;
    // A first page is wanted only for a tab that has none, and a further one only for a tab that
    // has some. With further false and the tab already stored, false differs from true and the
    // call ends, so selecting a loaded tab costs no request.
    if (further != m_items.contains(tab))
        co_return;
    if (further && !m_items.value(tab).more)
        co_return;
    // Two things can happen while the search is awaited: the model can be destroyed, which self
    // shows, or the search can be replaced, which the saved generation shows. Both are checked
    // before members are touched again.
    QPointer<SharedMediaModel> self(this);
    const quint64 generation = m_generation;
    const QString query = m_query.trimmed();
    m_loading.insert(tab);
    if (further)
        emit contentChanged();
    // The work is done on a copy, which searchList() changes through a pointer while this
    // coroutine waits for it. The stored pages change only once everything has succeeded.
    TabPages pages = m_items.value(tab);
    QList<ChatMessagePtr> found;
    bool failed = false;
    if (!usesGlobalSearch()) {
        found = co_await searchList(tab, QString(), query, &pages, &failed);
    } else {
        // The main list's pages first, then the archive's; one request at a time.
        if (!pages.mainDone)
            found = co_await searchList(tab, QStringLiteral("chatListMain"), query, &pages, &failed);
        // When the main list has run out, the archive fills up the same page, so that a main list
        // ending with three messages does not leave a page of three. The check of self and
        // generation avoids a second request for a search that has been overtaken.
        if (self && generation == m_generation && pages.mainDone && !pages.archiveDone && found.size() < kPageSize) {
            bool archiveFailed = false;
            found << co_await searchList(tab, QStringLiteral("chatListArchive"), query, &pages, &archiveFailed);
        }
        failed = false; // a failed list contributes nothing
        // searchList() marks a list that failed as done, so paging goes on with the other list and
        // ends when both are done.
        pages.more = !(pages.mainDone && pages.archiveDone);
    }
    if (!self)
        co_return;
    // The tab stays in m_loading on purpose: that entry may by now belong to a newer load of the
    // same tab. pageFinished is still sent, so that a listener waiting for this page is not left
    // waiting.
    if (generation != m_generation) {
        emit pageFinished(tab);
        co_return;
    }
    m_loading.remove(tab);
    // Only a search within one chat gets here, as the global branch clears the flag. The changed
    // copy is dropped, so after a failed further page the old position stands and loadMore() asks
    // for the same page again.
    if (failed) {
        // Not loaded: the tab keeps its ring until it is selected again.
        qCDebug(lcSharedMedia) << "shared media search failed for tab" << tab;
        emit contentChanged();
        emit pageFinished(tab);
        co_return;
    }
    if (tab == Videos && usesGlobalSearch()) {
        QList<ChatMessagePtr> videos;
        for (const ChatMessagePtr &m : std::as_const(found))
            if (m->video)
                videos << m;
        found = videos;
    }
    // The keys cover all earlier pages and both chat lists, so a message that is returned twice is
    // kept once. Only the messages in added are new, and only they need the lookups of titles,
    // senders and file states below.
    QList<ChatMessagePtr> added;
    for (const ChatMessagePtr &m : std::as_const(found)) {
        const QString key = keyOf(*m);
        if (pages.keys.contains(key))
            continue;
        pages.keys.insert(key);
        pages.items << m;
        added << m;
    }
    // The unfiltered videos are remembered while the query is empty. The first page of a search
    // puts them behind its results and leaves the choice to filtered(). Further pages need not do
    // so again, because the first has already stored them and their keys.
    if (tab == Videos && usesGlobalSearch()) {
        if (query.isEmpty()) {
            m_allVideos = pages.items;
        } else if (!further && !m_allVideos.isEmpty()) {
            // Videos whose chat title or sender matches are found by the local filter even
            // when TDLib's search did not return them.
            for (const ChatMessagePtr &m : std::as_const(m_allVideos)) {
                const QString key = keyOf(*m);
                if (!pages.keys.contains(key)) {
                    pages.keys.insert(key);
                    pages.items << m;
                }
            }
        }
    }
    if (usesGlobalSearch()) {
        // m_items still holds the state before this page, so base is the number of messages stored
        // earlier and the limit applies to the tab as a whole. With 20 stored, the first new
        // message counts as the 21st. Chats first met beyond the limit are not asked for from here
        // and show the fallback title.
        const int base = int(m_items.value(tab).items.size());
        for (int i = 0; i < added.size() && base + i < kResolvedTitles; ++i) {
            [[maybe_unused]] QCoro::Task<> resolving = resolveSourceTitle(added.at(i)->chatId);
        }
    }
    // Must come before the file states are asked for, because applyFile() ignores every file that
    // is not in this set.
    for (const ChatMessagePtr &m : std::as_const(pages.items))
        if (const std::optional<qint64> id = trackedFileId(*m))
            m_trackedFiles.insert(*id);
    // Stored before the rebuild, which reads the messages from here. The senders come in between
    // so that names already known are in place when the rows are first shown.
    m_items.insert(tab, pages);
    resolveSenders(added);
    // m_shown belongs to the current tab, so a page for another tab leaves the rows alone and only
    // announces the change.
    if (tab == m_tab)
        rebuild();
    else
        emit contentChanged();
    primeFileStates(added);
    emit pageFinished(tab);
}

QCoro::Task<QList<ChatMessagePtr>> SharedMediaModel::searchList(int tab, QString list, QString query, TabPages *pages,
                                                                bool *failed)
{
    QList<ChatMessagePtr> result;
    TdClient *td = client();
    if (!td) {
        *failed = true;
        co_return result;
    }
    const QJsonObject filter{{QStringLiteral("@type"), QString::fromLatin1(filterOf(tab))}};
    QJsonObject request;
    // An empty list name means a search in the one chat, which continues from a message id.
    // Otherwise the search runs over the named chat list, and the main list and the archive each
    // continue from their own offset string.
    if (list.isEmpty()) {
        request = {{QStringLiteral("@type"), QStringLiteral("searchChatMessages")},
                   {QStringLiteral("chat_id"), m_chatId},
                   {QStringLiteral("query"), query},
                   {QStringLiteral("sender_id"), QJsonValue::Null},
                   {QStringLiteral("from_message_id"), pages->nextFromMessageId},
                   {QStringLiteral("offset"), 0},
                   {QStringLiteral("limit"), kPageSize},
                   {QStringLiteral("filter"), filter}};
    } else {
        const bool main = list == QLatin1StringView("chatListMain");
        request = {{QStringLiteral("@type"), QStringLiteral("searchMessages")},
                   {QStringLiteral("chat_list"), QJsonObject{{QStringLiteral("@type"), list}}},
                   {QStringLiteral("query"), query},
                   {QStringLiteral("offset"), main ? pages->mainOffset : pages->archiveOffset},
                   {QStringLiteral("limit"), kPageSize},
                   {QStringLiteral("filter"), filter},
                   {QStringLiteral("min_date"), 0},
                   {QStringLiteral("max_date"), 0}};
    }
    QPointer<SharedMediaModel> self(this);
    QJsonObject answer;
    try {
        QCoro::Task<QJsonObject> asked = td->query(request);
        answer = co_await std::move(asked);
    } catch (const std::exception &error) {
        qCDebug(lcSharedMedia).noquote() << QStringLiteral("search failed: ") << error.what();
        *failed = true;
        // A failed list counts as finished, or the caller would keep reporting more to load and
        // ask the same list again.
        if (!list.isEmpty()) {
            if (list == QLatin1StringView("chatListMain"))
                pages->mainDone = true;
            else
                pages->archiveDone = true;
        }
        co_return result;
    }
    // The model is gone, so the answer is dropped and pages stays as it was. load() makes the same
    // check before using the result.
    if (!self)
        co_return result;
    for (const QJsonValue &value : answer.value(QLatin1StringView("messages")).toArray())
        if (ChatMessagePtr m = parsed(value))
            result << m;
    if (list.isEmpty()) {
        // A missing id is read as 0, which ends the paging. An answer with an id but without one
        // usable message ends it too, so that scrolling does not go on requesting pages that add
        // no rows.
        pages->nextFromMessageId = TdJson::integer(answer, QLatin1StringView("next_from_message_id")).value_or(0);
        pages->more = pages->nextFromMessageId != 0 && !result.isEmpty();
    } else {
        const QString next = answer.value(QLatin1StringView("next_offset")).toString();
        // As in the single chat, either sign ends the list: no offset to continue from, or no
        // usable message in the answer.
        const bool done = next.isEmpty() || result.isEmpty();
        if (list == QLatin1StringView("chatListMain")) {
            pages->mainOffset = next;
            pages->mainDone = done;
        } else {
            pages->archiveOffset = next;
            pages->archiveDone = done;
        }
    }
    co_return result;
}

QCoro::Task<> SharedMediaModel::resolveSourceTitle(qint64 chatId)
{
    TdClient *td = client();
    if (!td || m_sourceTitles.contains(chatId) || m_askedTitles.contains(chatId))
        co_return;
    // Noted before the request is sent, so several messages of one chat lead to one request. The
    // entry also stays after a failure, so the chat is not asked for again with each new page.
    m_askedTitles.insert(chatId);
    QPointer<SharedMediaModel> self(this);
    QJsonObject chat;
    try {
        QCoro::Task<QJsonObject> asked
            = td->query({{QStringLiteral("@type"), QStringLiteral("getChat")}, {QStringLiteral("chat_id"), chatId}});
        chat = co_await std::move(asked);
    } catch (const std::exception &) {
        co_return; // the chat's items keep the fallback title
    }
    if (!self)
        co_return;
    const QString title = chat.value(QLatin1StringView("title")).toString();
    if (title.isEmpty())
        co_return;
    m_sourceTitles.insert(chatId, title);
    // A full rebuild and not just a refresh of the title roles, because the text search also looks
    // in the source title and the row may now match or stop matching.
    rebuild();
}

// Gives each message its sender's name from the cache, or puts it on the list waiting for that
// sender. Only the first to wait starts a request: ten messages of one unknown sender make one
// request, whose answer names all ten.
void SharedMediaModel::resolveSenders(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        if (!m->senderId || m->senderName)
            continue;
        const qint64 id = *m->senderId;
        if (const auto known = m_senderNames.constFind(id); known != m_senderNames.cend()) {
            m->senderName = *known;
            continue;
        }
        auto &waiting = m_waitingForSender[id];
        waiting << m;
        if (waiting.size() == 1) {
            [[maybe_unused]] QCoro::Task<> resolving = resolveSender(id);
        }
    }
}

QCoro::Task<> SharedMediaModel::resolveSender(qint64 senderId)
{
    TdClient *td = client();
    if (!td)
        co_return;
    QPointer<SharedMediaModel> self(this);
    QString name;
    try {
        // Positive ids are users, negative ones chats (channels posting as themselves).
        const QJsonObject request = senderId > 0
            ? QJsonObject{{QStringLiteral("@type"), QStringLiteral("getUser")}, {QStringLiteral("user_id"), senderId}}
            : QJsonObject{{QStringLiteral("@type"), QStringLiteral("getChat")}, {QStringLiteral("chat_id"), senderId}};
        QCoro::Task<QJsonObject> asked = td->query(request);
        const QJsonObject answer = co_await std::move(asked);
        name = senderId > 0 ? TDParse::userName(answer) : answer.value(QLatin1StringView("title")).toString();
    } catch (const std::exception &) {}
    if (!self)
        co_return;
    name = name.trimmed();
    // The waiting list is taken out before the name is checked. After a failed or empty answer the
    // next message of this sender is then first in a new list and asks again. The weak pointers
    // let messages go that a new search has dropped in the meantime.
    const QList<std::weak_ptr<ChatMessage>> waiting = m_waitingForSender.take(senderId);
    if (name.isEmpty())
        co_return;
    m_senderNames.insert(senderId, name);
    // The messages are shared with the stored pages, so setting the name here reaches them without
    // a search through the tabs. The rebuild then applies the text filter again, which looks in
    // sender names too.
    for (const std::weak_ptr<ChatMessage> &weak : waiting)
        if (const ChatMessagePtr m = weak.lock())
            m->senderName = name;
    rebuild();
}

// --- File states ---

std::optional<qint64> SharedMediaModel::trackedFileId(const ChatMessage &message)
{
    // When a message has both, the document's file goes first. A document without a file falls
    // through to the video, and a message with neither has no download state at all.
    if (message.document && message.document->file)
        return message.document->file->id;
    if (message.video)
        return message.video->id;
    return std::nullopt;
}

// The id is marked as asked before the request goes out, so a file shared in several messages is
// asked for once. A failed request removes the mark, and the next call can try again.
void SharedMediaModel::primeFileStates(const QList<ChatMessagePtr> &messages)
{
    for (const ChatMessagePtr &m : messages) {
        const std::optional<qint64> id = trackedFileId(*m);
        if (id && !m_fileStates.contains(*id) && !m_askedFiles.contains(*id)) {
            m_askedFiles.insert(*id);
            [[maybe_unused]] QCoro::Task<> asking = loadFileState(*id);
        }
    }
}

QCoro::Task<> SharedMediaModel::loadFileState(qint64 fileId)
{
    TdClient *td = client();
    if (!td)
        co_return;
    QPointer<SharedMediaModel> self(this);
    QJsonObject file;
    try {
        QCoro::Task<QJsonObject> asked
            = td->query({{QStringLiteral("@type"), QStringLiteral("getFile")}, {QStringLiteral("file_id"), fileId}});
        file = co_await std::move(asked);
    } catch (const std::exception &) {
        if (self)
            m_askedFiles.remove(fileId);
        co_return;
    }
    // The answer takes the same way as an updateFile, so both follow the same rules for untracked
    // files and unchanged states.
    if (self)
        applyFile(file);
}

SharedFileState SharedMediaModel::stateOfFile(const QJsonObject &file)
{
    SharedFileState state;
    const qint64 expected = TdJson::integer(file, QLatin1StringView("expected_size")).value_or(0);
    const qint64 size = TdJson::integer(file, QLatin1StringView("size")).value_or(0);
    // The expected size is used when it is at least 1, otherwise the known size, never below zero:
    // an expected size of 0 and a size of 2048 give 2048.
    state.total = expected >= 1 ? expected : std::max<qint64>(size, 0);
    const QJsonObject local = file.value(QLatin1StringView("local")).toObject();
    state.completed = local.value(QLatin1StringView("is_downloading_completed")).toBool();
    state.active = local.value(QLatin1StringView("is_downloading_active")).toBool();
    // A completed file counts as its full total whatever the counters say. Otherwise the larger
    // counter is used: 300 bytes in total and a prefix of 500 give 500.
    state.downloaded = state.completed
        ? state.total
        : std::max(TdJson::integer(local, QLatin1StringView("downloaded_size")).value_or(0),
                   TdJson::integer(local, QLatin1StringView("downloaded_prefix_size")).value_or(0));
    return state;
}

void SharedMediaModel::applyFile(const QJsonObject &file)
{
    const std::optional<qint64> id = TdJson::integer(file, QLatin1StringView("id"));
    // Thumbnails, covers and every other file of the account pass by here too.
    if (!id || !m_trackedFiles.contains(*id))
        return;
    const SharedFileState state = stateOfFile(file);
    const auto it = m_fileStates.constFind(*id);
    // Updates can repeat what is already known, and stopping here spares the rows a refresh that
    // would change nothing.
    if (it != m_fileStates.cend() && *it == state)
        return;
    // Worked out before the insertion, which can invalidate the iterator; it must not be used
    // after that.
    const bool known = it != m_fileStates.cend();
    m_fileStates.insert(*id, state);
    // A file that is not shown changes nothing on screen, unless it moves rows of a filter
    // or of the Videos order.
    const auto row = m_rowOfFile.constFind(*id);
    // A file's first state can let it into the shown list of a download filter.
    if (row == m_rowOfFile.cend()) {
        if (!known && showsFileFilter() && m_filter != All)
            rebuild();
        return;
    }
    // Here the state decides which rows are shown or in what order, so refreshing a single row is
    // not enough.
    if (showsFileFilter() && (m_filter != All || m_tab == Videos)) {
        rebuild();
        return;
    }
    // The state now affects neither membership nor order, so only the roles that are derived from
    // it are announced, for this one row.
    const QModelIndex changed = index(*row);
    emit dataChanged(changed, changed, {CompletedRole, DownloadLabelRole, CanDeleteCacheRole, SubtitleRole});
}

void SharedMediaModel::deleteLocalCache(int row)
{
    const ChatMessage *m = at(row);
    if (!m)
        return;
    const std::optional<qint64> id = trackedFileId(*m);
    if (!id)
        return;
    const std::optional<SharedFileState> state = fileState(*id);
    // The size is read before the deletion and handed on, so that the row can still show it
    // afterwards. Without a known state the size given in the document is used, or 0.
    const qint64 total = state ? state->total : (m->document ? m->document->size : 0);
    [[maybe_unused]] QCoro::Task<> running = runDeleteCache(*id, total);
}

QCoro::Task<> SharedMediaModel::runDeleteCache(qint64 fileId, qint64 formerTotal)
{
    TdClient *td = client();
    if (!td)
        co_return;
    QPointer<SharedMediaModel> self(this);
    try {
        QCoro::Task<QJsonObject> asked
            = td->query({{QStringLiteral("@type"), QStringLiteral("deleteFile")}, {QStringLiteral("file_id"), fileId}});
        co_await std::move(asked);
    } catch (const std::exception &) {
        if (self)
            prompts().toast(QStringLiteral("sharedMediaCacheDeleteFailed"));
        co_return;
    }
    if (!self)
        co_return;
    // The state is set by hand to nothing downloaded, with the former total, so the row is right
    // without waiting for an update. The rebuild is needed because the file can now leave the
    // downloaded filter or lose its place among the videos.
    m_fileStates.insert(fileId, SharedFileState{0, formerTotal, false, false});
    rebuild();
    prompts().toast(QStringLiteral("sharedMediaCacheDeleted"));
}

// --- What is shown ---

QString SharedMediaModel::sourceTitleFor(const ChatMessage &message) const
{
    // A title that has not been fetched, or could not be, gives way to the title set on the model.
    const auto it = m_sourceTitles.constFind(message.chatId);
    return it != m_sourceTitles.cend() ? *it : m_title;
}

qint64 SharedMediaModel::sourceChatIdFor(const ChatMessage &message) const
{
    return message.chatId != 0 ? message.chatId : m_chatId;
}

bool SharedMediaModel::matchesFileFilter(const ChatMessage &message) const
{
    if (m_filter == All)
        return true;
    // A message without a file or with a state not yet known counts as not downloaded, as does a
    // file that is only partly there.
    const std::optional<qint64> id = trackedFileId(message);
    const std::optional<SharedFileState> state = id ? fileState(*id) : std::nullopt;
    const bool completed = state && state->completed;
    return m_filter == Downloaded ? completed : !completed;
}

// Rank in the Videos order: 3 for complete, 2 for partly downloaded, 1 for a download running
// without any bytes yet, 0 for the rest. A paused download with some bytes ranks the same as a
// running one.
int SharedMediaModel::videoPriority(const ChatMessage &message) const
{
    const std::optional<qint64> id = trackedFileId(message);
    const std::optional<SharedFileState> state = id ? fileState(*id) : std::nullopt;
    if (!state)
        return 0;
    if (state->completed)
        return 3;
    if (state->downloaded > 0)
        return 2;
    return state->active ? 1 : 0;
}

QString SharedMediaModel::musicDedupeKey(const ChatMessage &message)
{
    if (!message.music)
        return QStringLiteral("message:%1:%2").arg(message.chatId).arg(message.id);
    const MessageMusic &music = *message.music;
    const QString title = music.title.trimmed().toLower();
    const QString performer = music.performer.value_or(QString()).trimmed().toLower();
    // Any one of title, performer or duration is enough for a key made of all three: " Song " by
    // "Band" with 180 seconds gives "song|band|180". Without any of them the file id is used, so
    // untitled tracks are not all taken for one.
    if (!title.isEmpty() || !performer.isEmpty() || music.duration > 0)
        return title + QLatin1Char('|') + performer + QLatin1Char('|') + QString::number(music.duration);
    return QStringLiteral("file:%1").arg(music.file ? music.file->id : message.id);
}

// Applies the download filter, then the query, then the ordering or removal of duplicates that
// belongs to the tab. The query is checked again here although TDLib has searched for it, so a
// result without the text in one of these fields is not shown.
QList<ChatMessagePtr> SharedMediaModel::filtered(const QList<ChatMessagePtr> &list) const
{
    const QString text = m_query.trimmed().toLower();
    const bool fileTab = showsFileFilter();
    QList<ChatMessagePtr> passing;
    for (const ChatMessagePtr &m : list) {
        if (fileTab && !matchesFileFilter(*m))
            continue;
        if (!text.isEmpty()) {
            // The fields are searched as one lower-case line, so a query may run across two
            // neighbours: sender "Ann" and source "News" match "ann news".
            const QString haystack = QStringList{m->text,
                                                 m->senderName.value_or(QString()),
                                                 sourceTitleFor(*m),
                                                 m->document ? m->document->fileName : QString(),
                                                 m->music ? m->music->title : QString(),
                                                 m->music ? m->music->performer.value_or(QString()) : QString()}
                                         .join(QLatin1Char(' '))
                                         .toLower();
            if (!haystack.contains(text))
                continue;
        }
        passing << m;
    }
    if (m_tab == Videos) {
        // Higher rank first, then newer first. The sort is stable, so videos equal in both keep
        // their loaded order and do not swap places on each rebuild.
        std::stable_sort(passing.begin(), passing.end(), [this](const ChatMessagePtr &a, const ChatMessagePtr &b) {
            const int pa = videoPriority(*a);
            const int pb = videoPriority(*b);
            return pa != pb ? pa > pb : a->date > b->date;
        });
    } else if (m_tab == Music) {
        // The first of several equal tracks stays. The others are left out of the rows only and
        // remain in the stored page, so fewer rows can be shown than messages were loaded.
        QSet<QString> seen;
        QList<ChatMessagePtr> unique;
        for (const ChatMessagePtr &m : std::as_const(passing)) {
            const QString key = musicDedupeKey(*m);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            unique << m;
        }
        passing = unique;
    }
    return passing;
}

void SharedMediaModel::rebuild()
{
    QList<ChatMessagePtr> next;
    if (const auto it = m_items.constFind(m_tab); it != m_items.cend() && !hidden()) {
        next = filtered(it->items);
        // Messages without an image cannot be drawn as a tile and are left out of this tab.
        if (m_tab == PhotosAndVideos) {
            QList<ChatMessagePtr> tiles;
            for (const ChatMessagePtr &m : std::as_const(next))
                if (m->image)
                    tiles << m;
            next = tiles;
        }
    }
    // Rows appended by a further page are inserted; anything else resets the list.
    const bool appended = next.size() >= m_shown.size() && std::equal(m_shown.cbegin(), m_shown.cend(), next.cbegin());
    // The comparison is by pointer, so a message that only gained a name still counts as the same
    // row. Inserting keeps the view's scroll position: going from 20 to 50 messages inserts rows
    // 20 to 49.
    if (appended && next.size() > m_shown.size()) {
        beginInsertRows({}, int(m_shown.size()), int(next.size()) - 1);
        m_shown = next;
        endInsertRows();
    } else if (!appended) {
        beginResetModel();
        m_shown = next;
        endResetModel();
    } else if (!m_shown.isEmpty()) {
        emit dataChanged(index(0), index(int(m_shown.size()) - 1));
    }
    // Row numbers may have shifted, so the map used by applyFile() is built anew and never
    // patched.
    m_rowOfFile.clear();
    for (int i = 0; i < m_shown.size(); ++i)
        if (const std::optional<qint64> id = trackedFileId(*m_shown.at(i)))
            m_rowOfFile.insert(*id, i);
    emit contentChanged();
}

void SharedMediaModel::refreshRoles(const QList<int> &roles)
{
    // An empty list has no first or last row to build the range from.
    if (!m_shown.isEmpty())
        emit dataChanged(index(0), index(int(m_shown.size()) - 1), roles);
}

// The action methods take a row number from outside and rely on the null returned for one that is
// out of range.
const ChatMessage *SharedMediaModel::at(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown.at(row).get() : nullptr;
}

// The tab decides first, then the content, so the same message can be a tile in one tab and a
// video in another. A message with neither voice nor document is taken as a link.
QString SharedMediaModel::kindOf(const ChatMessage &m) const
{
    if (m_tab == PhotosAndVideos)
        return QStringLiteral("tile");
    if (m_tab == Videos && m.video)
        return QStringLiteral("video");
    if (m_tab == Music && m.music)
        return QStringLiteral("music");
    if (m.voice)
        return QStringLiteral("voice");
    if (!m.document)
        return QStringLiteral("link");
    return QStringLiteral("document");
}

// --- Texts ---

QString SharedMediaModel::fileSizeText(qint64 bytes)
{
    // Whole kilobytes are shown up to the last byte below a megabyte: 2048 gives "2 KB", 1048575
    // gives "1024 KB" and 1572864 gives "1.5 MB". A negative size is shown as "0 B".
    if (bytes > 1048575)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(std::max<qint64>(bytes, 0)) + QStringLiteral(" B");
    return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
}

QString SharedMediaModel::durationText(qint64 seconds)
{
    // Hours appear only from 3600 seconds on: 75 gives "1:15" and 3725 gives "1:02:05". Negative
    // values count as 0.
    seconds = std::max<qint64>(seconds, 0);
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
    return QString::number(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':')
        + two(seconds % 60);
}

QString SharedMediaModel::linkUrl(const ChatMessage &m)
{
    // The preview's address is preferred to what stands in the text, as it needs no searching.
    if (m.linkPreview) {
        if (const QString url = m.linkPreview->url.trimmed(); !url.isEmpty())
            return url;
        if (const QString url = m.linkPreview->displayUrl.trimmed(); !url.isEmpty())
            return url;
    }
    const QString text = m.text.trimmed();
    // Web addresses are looked for first, because the wider pattern below would also take an
    // earlier word with a colon inside it, such as "at:noon".
    static const QRegularExpression web(QStringLiteral("https?://\\S+"));
    if (const QRegularExpressionMatch match = web.match(text); match.hasMatch())
        return match.captured(0);
    // Another scheme's address, which opens only after a question.
    static const QRegularExpression other(QStringLiteral("\\b[A-Za-z][A-Za-z0-9+.-]*:(//)?[^\\s]+"));
    if (const QRegularExpressionMatch match = other.match(text); match.hasMatch())
        return match.captured(0);
    // With no address found the whole text is returned, for display. linkToOpen() sorts out what
    // cannot be opened.
    return text;
}

QString SharedMediaModel::linkTitle(const ChatMessage &m)
{
    // The first candidate with visible text wins: the preview's title, its site name, then the
    // message's own text. The general label for links is the last resort.
    QStringList candidates;
    if (m.linkPreview)
        candidates << m.linkPreview->title << m.linkPreview->siteName;
    candidates << m.text;
    for (const QString &candidate : std::as_const(candidates))
        if (const QString line = oneLine(candidate); !line.isEmpty())
            return line;
    return telegramText(QStringLiteral("sharedMediaLinks"));
}

QString SharedMediaModel::downloadLabel(const ChatMessage &m) const
{
    const std::optional<qint64> id = trackedFileId(m);
    const std::optional<SharedFileState> state = id ? fileState(*id) : std::nullopt;
    // Until the state is known, the size comes from the document. A download that is running but
    // has no bytes yet still reads as not downloaded.
    const qint64 total = state ? state->total : (m.document ? m.document->size : 0);
    if (state && state->completed)
        return AppStrings::t(QStringLiteral("sharedMediaDownloadedSize"),
                             {{QStringLiteral("value1"), fileSizeText(total)}});
    const qint64 downloaded = state ? state->downloaded : 0;
    if (downloaded < 1)
        return AppStrings::t(QStringLiteral("sharedMediaNotDownloadedSize"),
                             {{QStringLiteral("value1"), fileSizeText(total)}});
    return AppStrings::t(
        QStringLiteral("sharedMediaDownloadProgress"),
        {{QStringLiteral("value1"), fileSizeText(downloaded)}, {QStringLiteral("value2"), fileSizeText(total)}});
}

QString SharedMediaModel::messageMeta(const ChatMessage &m) const
{
    // Across chats the source is the chat; within one chat that would be the same on every row, so
    // the sender is named instead.
    const QString source = usesGlobalSearch() ? sourceTitleFor(m) : m.senderName.value_or(QString()).trimmed();
    return joined({dateLabel(m.date),
                   source.isEmpty()
                       ? QString()
                       : AppStrings::t(QStringLiteral("sharedMediaFromSource"), {{QStringLiteral("value1"), source}})});
}

int SharedMediaModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QHash<int, QByteArray> SharedMediaModel::roleNames() const
{
    // The delegates reach the values by these names, so a name changed here must be changed there
    // too.
    return {{KindRole, "kind"},
            {MessageIdRole, "messageId"},
            {ChatIdRole, "chatId"},
            {TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {CaptionRole, "caption"},
            {SourceLineRole, "sourceLine"},
            {ImageFileIdRole, "imageFileId"},
            {ImageMiniRole, "imageMini"},
            {HasVideoRole, "hasVideo"},
            {DurationTextRole, "durationText"},
            {FileIdRole, "fileId"},
            {FileNameRole, "fileName"},
            {FileSizeRole, "fileSize"},
            {CompletedRole, "completed"},
            {DownloadLabelRole, "downloadLabel"},
            {CanDeleteCacheRole, "canDeleteCache"},
            {HasTrackedFileRole, "hasTrackedFile"},
            {CanOpenSourceRole, "canOpenSource"},
            {MusicActiveRole, "musicActive"},
            {InPlaylistRole, "inPlaylist"},
            {HasAudioRole, "hasAudio"},
            {CoverFileIdRole, "coverFileId"},
            {VoiceCurrentRole, "voiceCurrent"},
            {VoicePlayingRole, "voicePlaying"},
            {VoiceLoadingRole, "voiceLoading"},
            {VoiceProgressRole, "voiceProgress"},
            {LinkUrlRole, "linkUrl"}};
}

QVariant SharedMediaModel::data(const QModelIndex &index, int role) const
{
    // Also makes sure that the row lies within m_shown, which the next line relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatMessage &m = *m_shown.at(index.row());
    const std::optional<qint64> fileId = trackedFileId(m);
    const std::optional<SharedFileState> state = fileId ? fileState(*fileId) : std::nullopt;
    // One player serves all voice rows, so its position and flags apply only to the row whose file
    // it holds. The other rows show no progress and neither play nor load.
    const bool voiceCurrent = m.voice && m.voice->file && m_voice && m_voice->currentFileId() == m.voice->file->id;
    switch (role) {
    case KindRole:
        return kindOf(m);
    case MessageIdRole:
        return m.id;
    case ChatIdRole:
        return sourceChatIdFor(m);
    case TitleRole: {
        const QString kind = kindOf(m);
        if (kind == QLatin1StringView("video")) {
            const QString text = oneLine(m.text);
            return !text.isEmpty() ? text
                                   : AppStrings::t(QStringLiteral("sharedMediaVideoTitleWithDate"),
                                                   {{QStringLiteral("value1"), dateLabel(m.date)}});
        }
        if (kind == QLatin1StringView("music"))
            return MusicPlayerController::musicName(*m.music);
        if (kind == QLatin1StringView("voice")) {
            // A voice row is titled by who spoke. Without a name, the user's own messages get
            // their own label and the others the general one.
            const QString sender = m.senderName.value_or(QString()).trimmed();
            if (!sender.isEmpty())
                return sender;
            return m.isOutgoing ? AppStrings::t(QStringLiteral("chatMeLabel"))
                                : telegramText(QStringLiteral("sharedMediaVoiceMessages"));
        }
        if (kind == QLatin1StringView("link"))
            return linkTitle(m);
        return m.document ? m.document->fileName : QString();
    }
    case SubtitleRole: {
        const QString kind = kindOf(m);
        if (kind == QLatin1StringView("video"))
            return joined({dateLabel(m.date),
                           m.videoDuration && *m.videoDuration > 0 ? durationText(*m.videoDuration) : QString(),
                           downloadLabel(m)});
        if (kind == QLatin1StringView("music")) {
            const QString performer = m.music->performer.value_or(QString()).trimmed();
            const QString source = usesGlobalSearch() ? sourceTitleFor(m) : QString();
            return joined({performer, dateLabel(m.date),
                           source.isEmpty() ? QString()
                                            : AppStrings::t(QStringLiteral("sharedMediaFromSource"),
                                                            {{QStringLiteral("value1"), source}})});
        }
        if (kind == QLatin1StringView("voice")) {
            const qint64 position = voiceCurrent ? m_voice->positionMs() : 0;
            // The position is added only once playback has moved: 65000 ms in a note of 130
            // seconds gives "1:05 / 2:10".
            const QString time = voiceCurrent && position > 0
                ? durationText(position / 1000) + QStringLiteral(" / ") + durationText(m.voice->duration)
                : durationText(m.voice->duration);
            const QString source = sourceTitleFor(m);
            return joined({time, dateLabel(m.date),
                           source.isEmpty() ? QString()
                                            : AppStrings::t(QStringLiteral("sharedMediaFromSource"),
                                                            {{QStringLiteral("value1"), source}})});
        }
        return messageMeta(m);
    }
    case CaptionRole:
        return m.text.trimmed();
    case SourceLineRole: {
        QString line
            = AppStrings::t(QStringLiteral("sharedMediaFromSource"), {{QStringLiteral("value1"), sourceTitleFor(m)}});
        const QString sender = m.senderName.value_or(QString()).trimmed();
        if (!sender.isEmpty())
            line += QStringLiteral(" | ") + sender;
        return line;
    }
    case ImageFileIdRole:
        return m.image ? m.image->id : qint64(0);
    case ImageMiniRole:
        return m.image && m.image->miniThumb ? QString::fromLatin1(m.image->miniThumb->toBase64()) : QString();
    case HasVideoRole:
        return bool(m.video);
    case DurationTextRole: {
        const qint64 seconds = m.music ? m.music->duration : (m.videoDuration ? *m.videoDuration : 0);
        return seconds > 0 ? durationText(seconds) : QString();
    }
    case FileIdRole:
        return m.document && m.document->file ? m.document->file->id : qint64(0);
    case FileNameRole:
        return m.document ? m.document->fileName : QString();
    case FileSizeRole:
        return m.document ? m.document->size : qint64(0);
    case CompletedRole:
        return state && state->completed;
    case DownloadLabelRole:
        return downloadLabel(m);
    case CanDeleteCacheRole:
        // A partly downloaded file takes up space as well, so it can be deleted like a complete
        // one.
        return state && (state->downloaded >= 1 || state->completed);
    case HasTrackedFileRole:
        return fileId.has_value();
    case CanOpenSourceRole:
        return sourceChatIdFor(m) != 0 && m.id != 0;
    case MusicActiveRole:
        return m.music && m_player
            && m_player->isActive(m.music->file ? std::optional(m.music->file->id) : std::nullopt);
    case InPlaylistRole:
        // Asked with the same form of message that toggleMusicPlaylist() hands over, so that both
        // refer to the track in the same way.
        return m.music && m_player && m_player->isInPlaylist(*playerMessage(m));
    case HasAudioRole:
        return m.music && m.music->file;
    case CoverFileIdRole:
        return m.music && m.music->cover ? m.music->cover->id : qint64(0);
    case VoiceCurrentRole:
        return voiceCurrent;
    case VoicePlayingRole:
        return voiceCurrent && m_voice->isPlaying();
    case VoiceLoadingRole:
        return voiceCurrent && m_voice->isLoading();
    case VoiceProgressRole: {
        if (!m.voice)
            return 0.0;
        // The length reported by the player is used once there is one, before that the message's
        // seconds turned into milliseconds. At 3000 ms in a note of 12 seconds this gives 0.25.
        // The two lengths can differ slightly, hence the clamp to 1, and a length of 0 gives 0 and
        // no division.
        const qint64 total
            = voiceCurrent && m_voice->durationMs() >= 1 ? m_voice->durationMs() : m.voice->duration * 1000;
        const qint64 position = voiceCurrent ? m_voice->positionMs() : 0;
        return total >= 1 ? std::clamp(double(position) / double(total), 0.0, 1.0) : 0.0;
    }
    case LinkUrlRole:
        return linkUrl(m);
    }
    return {};
}

// --- Actions ---

int SharedMediaModel::gridColumns(qreal windowWidth) { return std::clamp(int(windowWidth / 110), 4, 10); }

// Builds the viewer's arguments in a fixed order: chat id, message ids, start position and images.
// Ids and images run in parallel, one pair for each shown photo; videos are passed over in both.
// An empty list means that the row is not a photo.
QVariantList SharedMediaModel::photoViewerArguments(int row) const
{
    const ChatMessage *tapped = at(row);
    if (!tapped || !tapped->image || tapped->video)
        return {};
    QVariantList ids;
    QVariantList images;
    std::optional<int> start;
    bool oneChat = true;
    for (const ChatMessagePtr &m : m_shown) {
        if (!m->image || m->video)
            continue;
        // The start counts photos and not rows: with photo, video, photo in the list, the tap on
        // the third row starts at 1.
        if (!start && m->image->id == tapped->image->id)
            start = int(ids.size());
        oneChat = oneChat && m->chatId == tapped->chatId;
        ids << m->id;
        QVariantMap image{{QStringLiteral("fileId"), m->image->id}};
        if (m->image->miniThumb)
            image.insert(QStringLiteral("miniThumbnail"), QString::fromLatin1(m->image->miniThumb->toBase64()));
        images << image;
    }
    // The viewer saves and forwards by message only within one chat.
    if (!oneChat)
        for (QVariant &id : ids)
            id = qint64(0);
    return {oneChat ? sourceChatIdFor(*tapped) : qint64(0), ids, start.value_or(0), images};
}

QVariantList SharedMediaModel::videoArguments(int row) const
{
    const ChatMessage *m = at(row);
    // An empty list tells the caller that the row has no video to open. In the arguments below, 0
    // stands for a missing thumbnail or dimension.
    if (!m || !m->video)
        return {};
    const QVariantMap video{{QStringLiteral("fileId"), m->video->id},
                            {QStringLiteral("thumbnailFileId"), m->image ? m->image->id : qint64(0)},
                            {QStringLiteral("width"), m->imageWidth ? *m->imageWidth : qint64(0)},
                            {QStringLiteral("height"), m->imageHeight ? *m->imageHeight : qint64(0)}};
    return {sourceChatIdFor(*m), m->id, false, video};
}

// Both keys are present in every answer; an empty url means that there is nothing to open. Web and
// tg links open directly, and any other scheme asks the user first.
QVariantMap SharedMediaModel::linkTarget(int row) const
{
    const ChatMessage *m = at(row);
    const std::optional<QString> url = m ? linkToOpen(*m) : std::nullopt;
    if (!url)
        return {{QStringLiteral("url"), QString()}, {QStringLiteral("ask"), false}};
    const QString scheme = QUrl(*url).scheme().toLower();
    const bool known = scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")
        || scheme == QLatin1StringView("tg");
    return {{QStringLiteral("url"), *url}, {QStringLiteral("ask"), !known}};
}

void SharedMediaModel::activateLink(int row)
{
    const QVariantMap target = linkTarget(row);
    const QString url = target.value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return;
    [[maybe_unused]] QCoro::Task<> running = openLink(url, target.value(QStringLiteral("ask")).toBool());
}

// The address is taken by value because the dialog can stay open long after activateLink() has
// returned and its own copy is gone.
QCoro::Task<> SharedMediaModel::openLink(QString url, bool ask)
{
    QPointer<SharedMediaModel> self(this);
    if (ask) {
        ConfirmDialogOptions options;
        options.message
            = AppStrings::t(QStringLiteral("sharedMediaOpenLinkMessage"), {{QStringLiteral("value1"), url}});
        options.confirmText = QStringLiteral("linkHandlerOpenLinkConfirm");
        const bool agreed = co_await prompts().confirm(QStringLiteral("sharedMediaOpenLinkTitle"), options);
        // The model may have been destroyed while the dialog was open, so self is checked before
        // anything is emitted.
        if (!self || !agreed)
            co_return;
    }
    emit linkOpenRequested(url);
}

std::optional<QString> SharedMediaModel::linkToOpen(const ChatMessage &m)
{
    if (m.text.trimmed().isEmpty() && !m.linkPreview)
        return std::nullopt;
    // Only the link the row shows, never the rest of the message's text.
    const QString shown = linkUrl(m);
    // White space means that linkUrl() found no address and returned a whole sentence. A single
    // plain word passes here, but is turned away below for having no scheme.
    if (shown.isEmpty() || shown.contains(QRegularExpression(QStringLiteral("\\s"))))
        return std::nullopt;
    const QUrl url(shown, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return shown;
}

QVariantList SharedMediaModel::sourceArguments(int row) const
{
    const ChatMessage *m = at(row);
    // The same condition as for CanOpenSourceRole, so a row that offers to open its source gets
    // arguments here.
    if (!m || sourceChatIdFor(*m) == 0 || m->id == 0)
        return {};
    return {sourceChatIdFor(*m), sourceTitleFor(*m), m->id};
}

// Makes a separate message for the player, with the source title in place of the sender and no
// text. The stored message stays unchanged, and a missing chat id is filled in with the model's.
ChatMessagePtr SharedMediaModel::playerMessage(const ChatMessage &m) const
{
    ChatMessageFields fields;
    fields.senderName = sourceTitleFor(m);
    fields.music = m.music;
    return std::make_shared<ChatMessage>(sourceChatIdFor(m), m.date, m.id, m.isOutgoing, QString(), fields);
}

// The queue follows the rows as shown, after search and removal of duplicates, so playback goes on
// in the order the user sees. Tracks without a file are left out, as they cannot be played.
QList<ChatMessagePtr> SharedMediaModel::visibleMusic() const
{
    QList<ChatMessagePtr> queue;
    if (m_tab != Music)
        return queue;
    for (const ChatMessagePtr &m : m_shown)
        if (m->music && m->music->file)
            queue << playerMessage(*m);
    return queue;
}

bool SharedMediaModel::playMusic(int row)
{
    const ChatMessage *m = at(row);
    if (!m || !m->music || !m->music->file)
        return false;
    // There is no player before start() unless one was passed in, so the tap is reported as not
    // handled.
    if (!m_player)
        return false;
    m_player->play(playerMessage(*m), visibleMusic());
    refreshRoles({MusicActiveRole});
    return true;
}

// Returns the key of the text it has shown, which tells the caller whether the track was added or
// removed. An empty string means that nothing was done.
QString SharedMediaModel::toggleMusicPlaylist(int row)
{
    const ChatMessage *m = at(row);
    if (!m || !m->music || !m->music->file)
        return {};
    if (!m_player)
        return {};
    const bool added = m_player->togglePlaylist(*playerMessage(*m));
    refreshRoles({InPlaylistRole});
    const QString key
        = added ? QStringLiteral("musicPlayerAddedToPlaylist") : QStringLiteral("musicPlayerRemovedFromPlaylist");
    prompts().toast(key);
    return key;
}

void SharedMediaModel::toggleVoice(int row)
{
    const ChatMessage *m = at(row);
    if (!m || !m->voice || !m->voice->file || !m_voice)
        return;
    // No refresh is needed here: the player's changed signal updates the voice roles, also for the
    // row that was playing before.
    m_voice->toggle(m->voice->file->id);
}
