/*
 * Searches Telegram for people or public chats and publishes the hits into one of two row lists,
 * m_people or m_chats. Typed text goes through setQuery() and debounce() to run(), while setMode()
 * calls run() directly; run() awaits searchPeople() or searchChats() and decides whether their
 * rows may still be shown. Searches can overlap, so three counters keep order: m_typed numbers the
 * text changes, m_runs numbers the searches and m_running counts those unfinished.
 */
#include "find_people_view_model.h"

#include "chat/conversation/chat_request.h"
#include "chats/global_search_model.h"
#include "contacts_requests.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

FindPeopleViewModel::FindPeopleViewModel(QObject *parent) : FindPeopleViewModel(nullptr, parent) {}

FindPeopleViewModel::FindPeopleViewModel(TdClient *client, QObject *parent)
    : ContactsScreenModel(client, parent),
      m_people(new PersonRows(this)),
      m_chats(new PersonRows(this))
{
    // showsSpinner and noResultsKey are computed from both counts, searching and mode, and share
    // resultsChanged as their notifier. Each of these sources has to be forwarded to it, or
    // bindings on the two properties would go stale.
    connect(m_people, &PersonRows::countChanged, this, &FindPeopleViewModel::resultsChanged);
    connect(m_chats, &PersonRows::countChanged, this, &FindPeopleViewModel::resultsChanged);
    connect(this, &FindPeopleViewModel::searchingChanged, this, &FindPeopleViewModel::resultsChanged);
    connect(this, &FindPeopleViewModel::modeChanged, this, &FindPeopleViewModel::resultsChanged);
}

std::optional<QString> FindPeopleViewModel::usernameOf(const QString &query)
{
    return GlobalSearchModel::usernameOf(query);
}

bool FindPeopleViewModel::showsSpinner() const
{
    return searching() && m_people->count() == 0 && m_chats->count() == 0;
}

QString FindPeopleViewModel::noResultsKey() const
{
    // Only the list of the current mode counts here, while the spinner test looks at both lists.
    if (showsSpinner() || (m_mode == 1 ? m_chats : m_people)->count() > 0)
        return QString();
    return m_mode == 1 ? u"addPeopleNoGroupsOrChannelsFound"_s : u"addPeopleNoUsersFound"_s;
}

QString FindPeopleViewModel::placeholderKey() const
{
    return m_mode == 1 ? u"addPeopleGroupNameOrLinkPlaceholder"_s : u"addPeopleUsernameOrPhonePlaceholder"_s;
}

void FindPeopleViewModel::clearResults()
{
    m_people->publish({});
    m_chats->publish({});
}

void FindPeopleViewModel::setRunning(int delta)
{
    // A counter rather than a flag, because a new search can start before the previous one ends.
    // Going from 1 to 2 changes nothing visible; only leaving or reaching 0 emits the signal.
    const bool before = searching();
    m_running += delta;
    if (searching() != before)
        emit searchingChanged();
}

void FindPeopleViewModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    emit queryChanged();
    // Taken before the blank check, so that emptying the field also outdates a debounce that is
    // still waiting.
    const quint64 typed = ++m_typed;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        clearResults();
        return;
    }
    detachTask(debounce(typed, trimmed));
}

void FindPeopleViewModel::setMode(int mode)
{
    // A value other than 1 is treated as 0, so the rest of the class has just two modes to handle.
    mode = mode == 1 ? 1 : 0;
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Both lists are emptied before modeChanged, so the new mode does not open with rows from an
    // earlier search.
    clearResults();
    emit modeChanged();
    const QString trimmed = m_query.trimmed();
    if (!trimmed.isEmpty())
        detachTask(run(trimmed));
}

// Runs the search once the field has been quiet for the quiet time.
QCoro::Task<> FindPeopleViewModel::debounce(quint64 typed, QString query)
{
    QPointer<FindPeopleViewModel> self(this);
    auto quiet = Clock::shared().sleep(kQuietTime);
    co_await std::move(quiet);
    // Typing "a", "an", "ann" within the quiet time starts three waits numbered 1, 2 and 3. When
    // they wake, m_typed is 3, so the first two stop here and only "ann" is searched.
    if (!self || typed != m_typed)
        co_return;
    auto search = run(std::move(query));
    co_await std::move(search);
}

QCoro::Task<> FindPeopleViewModel::run(QString query)
{
    QPointer<FindPeopleViewModel> self(this);
    // The run's number and mode are fixed before the first suspension; after the search they are
    // compared with the current ones to see whether its rows still belong on screen.
    const quint64 runId = ++m_runs;
    const int mode = m_mode;
    setRunning(1);
    QList<PersonRow> rows;
    if (mode == 1) {
        auto search = searchChats(query);
        rows = co_await std::move(search);
    } else {
        auto search = searchPeople(query);
        rows = co_await std::move(search);
    }
    if (!self)
        co_return;
    // Given back before the checks below, so a dropped run lowers the count too; otherwise
    // searching() would stay true. The run number alone would not catch everything there: emptying
    // the field starts no new run, and only the query comparison drops the late answer.
    setRunning(-1);
    // Only the newest run, for the text and mode still shown, writes.
    if (runId != m_runs || query != m_query.trimmed() || mode != m_mode)
        co_return;
    (mode == 1 ? m_chats : m_people)->publish(std::move(rows));
    // publish() announces a count change only, so a result with as many rows as before needs this
    // signal of its own.
    emit resultsChanged();
}

QCoro::Task<std::optional<PersonRow>> FindPeopleViewModel::personRow(qint64 userId)
{
    auto lookup = ContactsRequests::user(client(), userId);
    const std::optional<QJsonObject> user = co_await std::move(lookup);
    if (!user)
        co_return std::nullopt;
    PersonRow row;
    row.id = userId;
    row.name = TDParse::userName(*user);
    const auto username = ContactsRequests::editableUsername(*user);
    row.subtitle = username ? u'@' + *username : TDParse::userStatus(*user);
    const auto photo = TDParse::smallPhoto(TdJson::obj(*user, "profile_photo"_L1));
    row.photoFileId = photo ? photo->id : 0;
    co_return row;
}

// The id and the kind are required, so private chats yield no row, while a missing title is
// replaced by a dash. The subtitle is a string key, not finished text.
std::optional<PersonRow> FindPeopleViewModel::chatRow(const QJsonObject &chat)
{
    const auto id = TdJson::integer(chat, "id"_L1);
    const ChatKind kind = TDParse::chatKind(chat);
    if (!id || (kind != ChatKind::group && kind != ChatKind::channel))
        return std::nullopt;
    PersonRow row;
    row.id = *id;
    row.name = TdJson::str(chat, "title"_L1).value_or(QString());
    if (row.name.isEmpty())
        row.name = u"—"_s;
    const auto photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
    row.photoFileId = photo ? photo->id : 0;
    row.subtitle = kind == ChatKind::channel ? u"tabChannels"_s : u"linkHandlerGroupLabel"_s;
    return row;
}

QCoro::Task<std::optional<QJsonObject>> FindPeopleViewModel::publicChat(QString username)
{
    auto task
        = ContactsRequests::ask(client(), QJsonObject{{u"@type"_s, u"searchPublicChat"_s}, {u"username"_s, username}});
    const ContactsAnswer chat = co_await std::move(task);
    co_return chat.value;
}

// Contacts come first, in the order of the answer, and the user behind an exact username is added
// last. The rows are local to the coroutine, so they can be returned even when the object is gone;
// run() then discards them.
QCoro::Task<QList<PersonRow>> FindPeopleViewModel::searchPeople(QString query)
{
    QPointer<FindPeopleViewModel> self(this);
    QList<PersonRow> rows;
    auto search = ContactsRequests::ask(
        client(), QJsonObject{{u"@type"_s, u"searchContacts"_s}, {u"query"_s, query}, {u"limit"_s, kContactLimit}});
    const ContactsAnswer found = co_await std::move(search);
    if (!self)
        co_return rows;
    // A failed request or an answer without user_ids becomes an empty list, so the username lookup
    // below still gets its chance.
    QList<qint64> ids
        = found ? TdJson::int64Array(*found.value, "user_ids"_L1).value_or(QList<qint64>()) : QList<qint64>();
    if (ids.size() > kContactLimit)
        ids.resize(kContactLimit);
    for (qint64 id : ids) {
        auto lookup = personRow(id);
        const std::optional<PersonRow> row = co_await std::move(lookup);
        if (!self)
            co_return rows;
        // A user that cannot be loaded is left out without ending the search.
        if (row && std::none_of(rows.cbegin(), rows.cend(), [id](const PersonRow &r) { return r.id == id; }))
            rows << *row;
    }
    if (const auto username = usernameOf(query)) {
        auto byName = publicChat(*username);
        const std::optional<QJsonObject> chat = co_await std::move(byName);
        if (!self || !chat)
            co_return rows;
        // In TDLib only the types of private and secret chats carry a user_id, so a username that
        // belongs to a group or channel adds nothing here. The row is keyed by that user id, not
        // by the chat id, which lets the check below spot a contact already listed and spare the
        // second lookup.
        const auto userId = TdJson::integer(TdJson::obj(*chat, "type"_L1).value_or(QJsonObject()), "user_id"_L1);
        if (userId && std::none_of(rows.cbegin(), rows.cend(), [&](const PersonRow &r) { return r.id == *userId; })) {
            auto lookup = personRow(*userId);
            const std::optional<PersonRow> row = co_await std::move(lookup);
            if (self && row)
                rows << *row;
        }
    }
    co_return rows;
}

QCoro::Task<QList<PersonRow>> FindPeopleViewModel::searchChats(QString query)
{
    QPointer<FindPeopleViewModel> self(this);
    QList<PersonRow> rows;
    auto search
        = ContactsRequests::ask(client(), QJsonObject{{u"@type"_s, u"searchPublicChats"_s}, {u"query"_s, query}});
    const ContactsAnswer found = co_await std::move(search);
    if (!self)
        co_return rows;
    QList<qint64> ids
        = found ? TdJson::int64Array(*found.value, "chat_ids"_L1).value_or(QList<qint64>()) : QList<qint64>();
    // The request sends no limit of its own. Each id costs a lookup that is awaited before the
    // next one starts, so the cap bounds the waiting time.
    if (ids.size() > kChatLimit)
        ids.resize(kChatLimit);
    for (qint64 id : ids) {
        auto lookup = ContactsRequests::chat(client(), id);
        const std::optional<QJsonObject> chat = co_await std::move(lookup);
        if (!self)
            co_return rows;
        if (!chat)
            continue;
        if (const auto row = chatRow(*chat))
            rows << *row;
    }
    if (const auto username = usernameOf(query)) {
        auto byName = publicChat(*username);
        const std::optional<QJsonObject> chat = co_await std::move(byName);
        if (!self || !chat)
            co_return rows;
        // The chat found by name passes the same filter as the others, so a username that belongs
        // to a user adds no row in this mode.
        const auto row = chatRow(*chat);
        if (row && std::none_of(rows.cbegin(), rows.cend(), [&](const PersonRow &r) { return r.id == row->id; }))
            rows << *row;
    }
    co_return rows;
}
