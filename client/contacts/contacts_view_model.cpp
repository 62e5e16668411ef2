/*
 * Fills four lists for one segmented screen: contacts, groups, channels and bots. appear starts
 * the work once: contacts are looked up in batches, while the main and archive chat lists are read
 * and then loaded pass by pass. Groups and channels from those lists or from updates go through
 * the membership check in ingestChat into maps keyed by id, and publishing sorts the maps into
 * rows. Private chats lead to resolveBot, which finds further bots. Coroutines that touch members
 * after a wait first test a QPointer to the model, which may be gone by then.
 */
#include "contacts_view_model.h"

#include "settings/app_lock_controller.h"

#include "contacts_requests.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "platform/app_errors.h"
#include "platform/clock.h"
#include "platform/time_limit.h"
#include "tdlib/account_session.h"
#include "tdlib/chat_membership.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_json_safe.h"
#include "tdlib/td_parse.h"
#include "tdlib/td_requests.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

QJsonObject listObject(const char *type) { return QJsonObject{{u"@type"_s, QString::fromLatin1(type)}}; }

QJsonObject withList(const char *type, const QJsonObject &list, int limit)
{
    return QJsonObject{{u"@type"_s, QString::fromLatin1(type)}, {u"chat_list"_s, list}, {u"limit"_s, limit}};
}

} // namespace

ContactsViewModel::ContactsViewModel(QObject *parent) : ContactsViewModel(nullptr, parent) {}

ContactsViewModel::ContactsViewModel(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_contactRows(new PersonRows(this)),
      m_botRows(new PersonRows(this)),
      m_groupRows(new PersonRows(this)),
      m_channelRows(new PersonRows(this))
{
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kCoalesceMs);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { detachTask(flushPendingChats()); });
    // shownRows and showsSpinner depend on the row counts, the loading flags, the segment and the
    // decoy state, so a change in one of them is passed on as shownChanged.
    for (PersonRows *rows : {m_contactRows, m_botRows, m_groupRows, m_channelRows})
        connect(rows, &PersonRows::countChanged, this, &ContactsViewModel::shownChanged);
    connect(this, &ContactsViewModel::loadingChanged, this, &ContactsViewModel::shownChanged);
    connect(this, &ContactsViewModel::segmentChanged, this, &ContactsViewModel::shownChanged);
    connect(this, &ContactsViewModel::decoyActiveChanged, this, &ContactsViewModel::shownChanged);
    // The app lock's decoy state, read again whenever the lock changes.
    m_decoyReader = [] { return AppLockController::shared().decoyActive(); };
    m_decoy = m_decoyReader();
    connect(&AppLockController::shared(), &AppLockController::changed, this, &ContactsViewModel::refreshDecoy);
}

ContactsViewModel::~ContactsViewModel()
{
    // subscribe stored the client it used in m_client, so this is the same one; if it was
    // destroyed first, the pointer is null and nothing is left to unsubscribe from.
    if (m_subscription && m_client)
        m_client->updates().unsubscribe(m_subscription);
}

TdClient *ContactsViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void ContactsViewModel::setDecoyReader(std::function<bool()> reader)
{
    m_decoyReader = std::move(reader);
    refreshDecoy();
}

void ContactsViewModel::refreshDecoy()
{
    // An empty reader counts as no decoy.
    const bool decoy = m_decoyReader ? m_decoyReader() : false;
    if (decoy == m_decoy)
        return;
    m_decoy = decoy;
    emit decoyActiveChanged();
}

void ContactsViewModel::setSegment(int segment)
{
    // Out of range values go to the nearest segment: 7 becomes 3 and -1 becomes 0.
    segment = std::clamp(segment, 0, 3);
    if (segment == m_segment)
        return;
    m_segment = segment;
    emit segmentChanged();
}

// Null under the decoy, whatever the segment, while the real rows go on being filled behind it.
PersonRows *ContactsViewModel::shownRows() const
{
    if (m_decoy)
        return nullptr;
    switch (m_segment) {
    case 1:
        return m_groupRows;
    case 2:
        return m_channelRows;
    case 3:
        return m_botRows;
    default:
        return m_contactRows;
    }
}

bool ContactsViewModel::showsSpinner() const
{
    // Rows already there stay in view during further loading, so the spinner is for an empty list
    // only; under the decoy there are no rows and no spinner.
    const PersonRows *rows = shownRows();
    if (!rows || rows->count() > 0)
        return false;
    return shownAreChats() ? m_loadingChats : m_loadingContacts;
}

QString ContactsViewModel::emptyKey() const
{
    switch (m_segment) {
    case 1:
        return u"contactsNoGroupChats"_s;
    case 2:
        return u"contactsNoChannels"_s;
    case 3:
        // Under the decoy the bots segment shows the same text as the contacts segment.
        return m_decoy ? u"contactsNoContacts"_s : u"contactsNoBots"_s;
    default:
        return u"contactsNoContacts"_s;
    }
}

QList<Contact> ContactsViewModel::botList() const
{
    QList<Contact> bots = m_botsById.values();
    sortContacts(bots);
    return bots;
}

// The name under which a list is kept in m_listsInFlight and m_listsExhausted. Folder 3 gives
// "folder:3"; a type that is neither archive nor folder counts as the main list.
QString ContactsViewModel::chatListKey(const QJsonObject &list)
{
    const QString type = TdText::type(list);
    if (type == u"chatListArchive")
        return u"archive"_s;
    if (type == u"chatListFolder")
        return u"folder:"_s + QString::number(TdJson::integer(list, "chat_folder_id"_L1).value_or(0));
    return u"main"_s;
}

// Accepts a user described by a type object or by a plain "is_bot" flag; with neither the user is
// not a bot.
bool ContactsViewModel::isBotUser(const QJsonObject &user)
{
    const QString type = TdText::type(TdJson::obj(user, "type"_L1).value_or(QJsonObject()));
    if (type == u"userTypeBot" || type == u"userTypeRegularBot")
        return true;
    return TdJson::boolean(user, "is_bot"_L1).value_or(false);
}

Contact ContactsViewModel::contactFromUser(qint64 userId, const QJsonObject &user)
{
    Contact c;
    c.userId = userId;
    c.name = TDParse::userName(user);
    if (const auto names = TdJson::obj(user, "usernames"_L1)) {
        const QString editable = TdText::strOr(*names, "editable_username"_L1);
        if (!editable.isEmpty())
            c.editableUsername = editable;
    }
    // A bot has a fixed text key in place of a last-seen status.
    c.statusText = isBotUser(user) ? u"chatsSearchBots"_s : TDParse::userStatus(user);
    c.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
    c.isOnline = TDParse::isUserOnline(user);
    return c;
}

// Sorts by lower-case name, worked out once for each contact and not at each comparison. The sort
// is stable, so equal names keep the order they came in.
void ContactsViewModel::sortContacts(QList<Contact> &contacts)
{
    QList<std::pair<QString, Contact>> keyed;
    keyed.reserve(contacts.size());
    // Moving c in the same call is fine: std::move only casts, and the contact is moved when the
    // pair is built, after toLower has made its copy.
    for (Contact &c : contacts)
        keyed.emplace_back(c.name.toLower(), std::move(c));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    contacts.clear();
    for (auto &[key, c] : keyed)
        contacts << std::move(c);
}

// Equal titles fall back to the id, so that a list does not shuffle between publishes.
bool ContactsViewModel::keyLess(const ChatKey &a, const ChatKey &b)
{
    return a.key != b.key ? a.key < b.key : a.id < b.id;
}

QList<std::pair<ContactsViewModel::ChatKey, ChatSummaryPtr>>
ContactsViewModel::keyedChats(const QHash<qint64, ChatSummaryPtr> &chats)
{
    QList<std::pair<ChatKey, ChatSummaryPtr>> keyed;
    keyed.reserve(chats.size());
    for (const ChatSummaryPtr &c : chats)
        keyed.emplace_back(ChatKey{c->title.toLower(), c->id}, c);
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return keyLess(a.first, b.first); });
    return keyed;
}

QList<ChatSummaryPtr> ContactsViewModel::sortedChats(const QHash<qint64, ChatSummaryPtr> &chats)
{
    QList<ChatSummaryPtr> out;
    out.reserve(chats.size());
    for (auto &[key, c] : keyedChats(chats))
        out << c;
    return out;
}

PersonRow ContactsViewModel::chatRow(const ChatSummary &chat)
{
    // Photo id 0 stands for no photo; a chat has no status text and is never online.
    return PersonRow{chat.id, chat.title, QString(), chat.photo ? chat.photo->id : 0, false};
}

QList<PersonRow> ContactsViewModel::contactRows(const QList<Contact> &contacts)
{
    QList<PersonRow> rows;
    rows.reserve(contacts.size());
    for (const Contact &c : contacts)
        rows << PersonRow{c.userId, c.name, c.statusText, c.photo ? c.photo->id : 0, c.isOnline};
    return rows;
}

// Both loading setters emit the same signal, and only on a real change, so callers may repeat a
// value freely.
void ContactsViewModel::setLoadingContacts(bool loading)
{
    if (m_loadingContacts == loading)
        return;
    m_loadingContacts = loading;
    emit loadingChanged();
}

void ContactsViewModel::setLoadingChats(bool loading)
{
    if (m_loadingChats == loading)
        return;
    m_loadingChats = loading;
    emit loadingChanged();
}

void ContactsViewModel::publishContacts() { m_contactRows->publish(contactRows(m_contacts)); }
void ContactsViewModel::publishBots() { m_botRows->publish(contactRows(botList())); }

// Rebuilds the rows and their sort keys together, so that order[i] is the key of row i.
// replaceChat depends on this match to find and move a single row.
void ContactsViewModel::publishChatList(const QHash<qint64, ChatSummaryPtr> &chats, QList<ChatKey> &order,
                                        PersonRows *rows)
{
    auto keyed = keyedChats(chats);
    QList<PersonRow> shown;
    shown.reserve(keyed.size());
    order.clear();
    order.reserve(keyed.size());
    for (auto &[key, c] : keyed) {
        shown << chatRow(*c);
        order << std::move(key);
    }
    rows->publish(std::move(shown));
}

void ContactsViewModel::publishChats()
{
    publishChatList(m_groupsById, m_groupOrder, m_groupRows);
    publishChatList(m_channelsById, m_channelOrder, m_channelRows);
}

// Updates one row in place after a title or photo change, without sorting the whole list again.
// Returns false and changes nothing when the chat has no row yet or the keys and rows no longer
// match; the caller then publishes everything.
bool ContactsViewModel::replaceChat(const ChatSummary &chat)
{
    QList<ChatKey> &order = chat.kind == ChatKind::group ? m_groupOrder : m_channelOrder;
    PersonRows *rows = chat.kind == ChatKind::group ? m_groupRows : m_channelRows;
    const int from = rows->rowOf(chat.id);
    if (from < 0 || from >= order.size() || order.at(from).id != chat.id || rows->count() != order.size())
        return false;
    int to = from;
    ChatKey moved{chat.title.toLower(), chat.id};
    // Keys are in lower case, so a new photo, or a title going from "Beta" to "BETA", leaves the
    // row where it is.
    if (moved.key != order.at(from).key) {
        // Counted with the row still at from: a place past it is one less once it leaves.
        to = int(std::lower_bound(order.cbegin(), order.cend(), moved, keyLess) - order.cbegin());
        // Example: in alpha, beta, delta, zeta the first is renamed Gamma. The search gives 3,
        // before zeta, and with alpha taken out that place is 2.
        if (to > from)
            --to;
        order.move(from, to);
        // The new key is written only now, because lower_bound needs a sorted range and the old
        // key kept it sorted during the search.
        order[to] = std::move(moved);
    }
    rows->place(from, to, chatRow(chat));
    return true;
}

void ContactsViewModel::notify() { emit changed(); }

QCoro::Task<ContactsAnswer> ContactsViewModel::ask(QJsonObject request)
{
    auto task = ContactsRequests::ask(client(), std::move(request));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QJsonObject>> ContactsViewModel::userObject(qint64 userId)
{
    auto task = ContactsRequests::user(client(), userId);
    co_return co_await std::move(task);
}

// ---- start

void ContactsViewModel::appear()
{
    // exchange returns the previous value, so only the first call goes on.
    if (std::exchange(m_appeared, true))
        return;
    detachTask(loadContacts());
    // Comes before the chat lists are requested, so that chats which change while those load are
    // noted too.
    subscribe();
    detachTask(prefetchChats());
    detachTask(loadMe());
}

QCoro::Task<> ContactsViewModel::loadMe()
{
    QPointer<ContactsViewModel> self(this);
    auto task = ask(TdRequests::getMe());
    const ContactsAnswer me = co_await std::move(task);
    if (!self || !me)
        co_return;
    const QString name = TDParse::userName(*me.value);
    const auto photo = TDParse::smallPhoto(TdJson::obj(*me.value, "profile_photo"_L1));
    // An empty name keeps the one there was, while a missing photo resets the id to 0.
    if (!name.isEmpty())
        m_meName = name;
    m_mePhotoFileId = photo ? photo->id : 0;
    emit meChanged();
}

QCoro::Task<> ContactsViewModel::loadContacts()
{
    QPointer<ContactsViewModel> self(this);
    setLoadingContacts(true);
    notify();
    auto request = ask(QJsonObject{{u"@type"_s, u"getContacts"_s}});
    const ContactsAnswer answer = co_await std::move(request);
    if (!self)
        co_return;
    // A failed request is treated as an empty list: the loop below does not run, and the last
    // lines end the loading state.
    QList<qint64> ids
        = answer ? TdJson::int64Array(*answer.value, "user_ids"_L1).value_or(QList<qint64>()) : QList<qint64>();
    if (ids.size() > kContactLimit)
        ids.resize(kContactLimit);
    QList<Contact> listed;
    // Each batch is published as soon as it is complete, so the first names show before the rest
    // are known. mid gives what is left at the end: 5 ids in batches of 2 make 2, 2 and 1.
    for (qsizetype start = 0; start < ids.size(); start += kBatchSize) {
        const QList<qint64> batch = ids.mid(start, kBatchSize);
        // The whole batch at once.
        std::vector<QCoro::Task<std::optional<QJsonObject>>> lookups;
        lookups.reserve(size_t(batch.size()));
        // A QCoro task starts running when it is made, so the requests are all under way before
        // the first wait below.
        for (qint64 id : batch)
            lookups.push_back(userObject(id));
        QList<std::optional<QJsonObject>> users;
        // Awaited in the order of the ids, so users[i] belongs to batch[i]; a failed lookup still
        // takes its place, as an empty value.
        for (auto &lookup : lookups)
            users << co_await std::move(lookup);
        if (!self)
            co_return;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!users.at(i))
                continue;
            Contact c = contactFromUser(batch.at(i), *users.at(i));
            // Bots among the contacts go into the map that resolveBot also fills; being keyed by
            // user id, it holds a bot found both ways once.
            if (isBotUser(*users.at(i)))
                m_botsById.insert(c.userId, std::move(c));
            else
                listed << std::move(c);
        }
        sortContacts(listed);
        // A copy, since listed goes on growing; each batch replaces the published contacts with
        // the longer, newly sorted list.
        m_contacts = listed;
        publishContacts();
        publishBots();
        setLoadingContacts(false);
        notify();
    }
    setLoadingContacts(false);
    notify();
}

void ContactsViewModel::subscribe()
{
    TdClient *td = client();
    if (!td)
        return;
    // Fixes the client from here on, so that the destructor unsubscribes from the one that was
    // subscribed to.
    m_client = td;
    m_subscription = td->updates().subscribe(this,
                                             {"updateNewChat", "updateChatAddedToList", "updateChatPosition",
                                              "updateChatRemovedFromList", "updateChatTitle", "updateChatPhoto"},
                                             [this](const QJsonObject &update) { onUpdate(update); });
}

// ---- groups and channels

QCoro::Task<> ContactsViewModel::prefetchChats()
{
    QPointer<ContactsViewModel> self(this);
    setLoadingChats(true);
    notify();
    const QJsonObject lists[] = {listObject("chatListMain"), listObject("chatListArchive")};
    // Both tasks are made before either is awaited, so the two lists are read side by side.
    auto main = hydrateChatList(lists[0]);
    auto archive = hydrateChatList(lists[1]);
    co_await std::move(main);
    co_await std::move(archive);
    if (!self)
        co_return;
    // Ends the loading state only if a group or channel was found; otherwise the spinner stays
    // while more is loaded.
    finishChatsLoadingIfReady(false);
    // The deeper loading goes one list after the other, the main list first.
    for (const QJsonObject &list : lists) {
        auto paging = prefetchChatList(list);
        co_await std::move(paging);
        if (!self)
            co_return;
        if (m_loadingChats && (!m_groupsById.isEmpty() || !m_channelsById.isEmpty())) {
            setLoadingChats(false);
            notify();
        }
    }
    // Forced, since an account without groups and channels must also stop loading.
    finishChatsLoadingIfReady(true);
    m_chatsPrefetched = true;
}

void ContactsViewModel::finishChatsLoadingIfReady(bool force)
{
    if (!m_loadingChats)
        return;
    if (!force && m_groupsById.isEmpty() && m_channelsById.isEmpty())
        return;
    setLoadingChats(false);
    notify();
}

QCoro::Task<> ContactsViewModel::hydrateChatList(QJsonObject list)
{
    QPointer<ContactsViewModel> self(this);
    auto request = ask(withList("getChats", list, kListLimit));
    const ContactsAnswer answer = co_await std::move(request);
    if (!self || !answer)
        co_return;
    const QList<qint64> ids = TdJson::int64Array(*answer.value, "chat_ids"_L1).value_or(QList<qint64>());
    // Chats filed by an earlier pass may come again; their entries are replaced by id, so no
    // duplicates arise.
    auto filing = fileChats(ids);
    co_await std::move(filing);
}

// Files the chats all at once, then publishes and notifies once.
QCoro::Task<> ContactsViewModel::fileChats(QList<qint64> ids)
{
    QPointer<ContactsViewModel> self(this);
    if (ids.isEmpty())
        co_return;
    std::vector<QCoro::Task<>> filings;
    filings.reserve(size_t(ids.size()));
    // As with the contacts, each filing starts here, and the loop below only waits for them to
    // end.
    for (qint64 id : ids)
        filings.push_back(fileChatById(id));
    for (auto &filing : filings)
        co_await std::move(filing);
    if (!self)
        co_return;
    publishChats();
    notify();
}

QCoro::Task<> ContactsViewModel::prefetchChatList(QJsonObject list)
{
    QPointer<ContactsViewModel> self(this);
    const QString key = chatListKey(list);
    // Stops at the pass limit, when the list is exhausted, or after a load that did not succeed.
    for (int pass = 0; pass < kListPasses; ++pass) {
        if (!self || m_listsExhausted.contains(key))
            co_return;
        auto load = loadChatList(list);
        const bool ok = co_await std::move(load);
        if (!self)
            co_return;
        // Read again even when the load failed: the failure may mean that the list is complete,
        // and what it holds by now is still to be filed.
        auto hydrate = hydrateChatList(list);
        co_await std::move(hydrate);
        if (!self || !ok)
            co_return;
        auto gap = Clock::shared().sleep(kPassGap);
        co_await std::move(gap);
    }
}

QCoro::Task<bool> ContactsViewModel::loadChatList(QJsonObject list)
{
    QPointer<ContactsViewModel> self(this);
    const QString key = chatListKey(list);
    // One load at a time for each list; a second caller gets false at once and does not wait for
    // the first.
    if (m_listsInFlight.contains(key) || m_listsExhausted.contains(key))
        co_return false;
    m_listsInFlight.insert(key);
    auto request = ask(withList("loadChats", list, kListLimit));
    const ContactsAnswer answer = co_await std::move(request);
    if (!self)
        co_return false;
    m_listsInFlight.remove(key);
    if (answer)
        co_return true;
    // TDLib answers loadChats with 404 once all chats of the list are loaded. Other errors do not
    // mark the list, so a later call may try again.
    if (answer.errorCode == 404)
        m_listsExhausted.insert(key);
    co_return false;
}

// The chat from the account's store (which follows every chat update), else from TDLib once
// for every waiter; then filed by its current membership without a notification.
QCoro::Task<> ContactsViewModel::fileChatById(qint64 chatId)
{
    QPointer<ContactsViewModel> self(this);
    auto lookup = ContactsRequests::chat(client(), chatId);
    const std::optional<QJsonObject> chat = co_await std::move(lookup);
    if (!self || !chat)
        co_return;
    auto filing = ingestChat(*chat, false);
    co_await std::move(filing);
}

// Decides what becomes of one chat: a private chat is only a hint at a bot, a group or channel is
// kept if the account is a member and removed if not, and other kinds are ignored. With
// notifyAfter false the maps change but the rows do not, until the caller publishes.
QCoro::Task<> ContactsViewModel::ingestChat(QJsonObject chat, bool notifyAfter)
{
    QPointer<ContactsViewModel> self(this);
    ++m_filingsInFlight;
    // Counts down on every way out, including the early returns; through the QPointer, because the
    // coroutine may end after the model.
    const auto filed = qScopeGuard([self] {
        if (self)
            --self->m_filingsInFlight;
    });
    const ChatSummaryPtr summary = TDParse::chat(chat);
    if (!summary)
        co_return;
    if (summary->kind == ChatKind::privateChat) {
        const auto userId = TdJson::integer(TdJson::obj(chat, "type"_L1).value_or(QJsonObject()), "user_id"_L1);
        // Detached, so that filing a burst of chats does not wait for user lookups.
        if (userId)
            detachTask(resolveBot(*userId));
        co_return;
    }
    if (summary->kind != ChatKind::group && summary->kind != ChatKind::channel)
        co_return;
    QPointer<TdClient> td = client();
    if (!td)
        co_return;
    // Captures only the guarded client and not the model, so a check still running after the model
    // is gone touches none of its members. A client that has gone is reported as an exception.
    TdQuery query = [td](QJsonObject request) -> QCoro::Task<QJsonObject> {
        if (!td)
            throw StateError(QStringLiteral("no client"));
        const QString type = TdText::type(request);
        return awaitWithin(td->query(std::move(request)), ContactsRequests::kRequestLimit, type, LimitClock::Wall);
    };
    auto membership = isJoinedGroupOrChannelChat(summary->id, chat, query);
    const bool joined = co_await std::move(membership);
    if (!self)
        co_return;
    if (!joined) {
        removeChat(summary->id);
        co_return;
    }
    // A title or photo update that came during the check went to the held chat: the snapshot
    // taken before it must not undo it.
    if (const ChatSummaryPtr held = chatById(summary->id)) {
        summary->title = held->title;
        summary->photo = held->photo;
    }
    ingest(summary, notifyAfter);
}

void ContactsViewModel::ingest(const ChatSummaryPtr &summary, bool notifyAfter)
{
    if (summary->kind == ChatKind::group)
        m_groupsById.insert(summary->id, summary);
    else if (summary->kind == ChatKind::channel)
        m_channelsById.insert(summary->id, summary);
    else
        return;
    // One kept chat is enough to end the loading state, even before its row is published.
    setLoadingChats(false);
    if (notifyAfter) {
        publishChats();
        notify();
    }
}

void ContactsViewModel::removeChat(qint64 chatId)
{
    // A plain | and not ||, so that both maps are cleared of the id; || would skip the second
    // after a hit in the first.
    const bool held = m_groupsById.remove(chatId) | m_channelsById.remove(chatId);
    if (!held)
        return;
    publishChats();
    notify();
}

// Returns the held object itself and not a copy: onUpdate writes new titles and photos straight
// into it. Null when neither map has the id.
ChatSummaryPtr ContactsViewModel::chatById(qint64 chatId) const
{
    if (ChatSummaryPtr c = m_groupsById.value(chatId))
        return c;
    return m_channelsById.value(chatId);
}

QCoro::Task<> ContactsViewModel::resolveBot(qint64 userId)
{
    QPointer<ContactsViewModel> self(this);
    // Skips users already settled either way or being looked up now, so several private chat
    // updates for one user cause one request.
    if (m_botsById.contains(userId) || m_botLookups.contains(userId) || m_notBots.contains(userId))
        co_return;
    m_botLookups.insert(userId);
    auto lookup = userObject(userId);
    const std::optional<QJsonObject> user = co_await std::move(lookup);
    if (!self)
        co_return;
    // Taken out before the result is checked, so a failed lookup can be tried again when the chat
    // is next filed.
    m_botLookups.remove(userId);
    if (!user)
        co_return;
    if (!isBotUser(*user)) {
        m_notBots.insert(userId);
        co_return;
    }
    m_botsById.insert(userId, contactFromUser(userId, *user));
    publishBots();
    notify();
}

// ---- updates

void ContactsViewModel::onUpdate(const QJsonObject &update)
{
    const QString type = TdText::type(update);
    if (type == u"updateChatTitle" || type == u"updateChatPhoto") {
        // A missing id becomes 0, finds no chat and is ignored, as is a chat not held here.
        const ChatSummaryPtr chat = chatById(TdJson::integer(update, "chat_id"_L1).value_or(0));
        if (!chat)
            return;
        if (type == u"updateChatTitle") {
            if (const auto title = TdText::str(update, "title"_L1))
                chat->title = *title;
        } else {
            // An update without a photo clears the one there was.
            chat->photo = TDParse::smallPhoto(TdJson::obj(update, "photo"_L1));
        }
        if (replaceChat(*chat)) {
            setLoadingChats(false);
            notify();
        } else {
            // A chat that was filed but not yet published has no row to replace; publishing the
            // whole lists gives it one.
            ingest(chat, true);
        }
        return;
    }
    // A new chat, or one that moved between lists: filed again by its membership, together
    // with the others of the same burst.
    const std::optional<qint64> chatId = type == u"updateNewChat"
        ? TdJson::integer(TdJson::obj(update, "chat"_L1).value_or(QJsonObject()), "id"_L1)
        : TdJson::integer(update, "chat_id"_L1);
    if (!chatId)
        return;
    // A set, so a chat named by several updates of one burst is filed once.
    m_pendingChats.insert(*chatId);
    // The running timer is not started again, so a steady stream of updates cannot put off the
    // flush.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

QCoro::Task<> ContactsViewModel::flushPendingChats()
{
    // Emptied before the first wait: ids that come during the filing go into the fresh set and
    // wait for the next flush.
    const QSet<qint64> ids = std::exchange(m_pendingChats, {});
    auto filing = fileChats(QList<qint64>(ids.cbegin(), ids.cend()));
    co_await std::move(filing);
}
