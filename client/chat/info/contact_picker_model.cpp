/*
 * Fills a list model with the account's contacts and keeps a set of ticked ids beside it. load()
 * starts loadAsync, which asks for the contact ids, inserts the users the store already has and
 * leaves the rest to a few lookUp coroutines drawing on one shared Lookups. Ticks live in
 * m_selected, and toggle admits only ids that have a row, so picked() and the count agree.
 * submitPicked leads to submitAsync, where m_submitting bars a second submit until the action ends
 * or finishSubmit is called. Coroutines that go on using the model test a QPointer after a wait,
 * as it may be destroyed meanwhile.
 */
#include "contact_picker_model.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcContactPicker, "vesk.chat.info.picker")

using namespace Qt::StringLiterals;

namespace {

Contact contactOf(const TdUser &user)
{
    Contact c;
    c.userId = user.id;
    c.name = user.name;
    c.editableUsername = user.username;
    c.statusText = TDParse::userStatus(user.object);
    c.photo = user.photo;
    return c;
}

// Compares lower-cased names, so "anna" sorts before "Bob"; names that differ only in case count
// as equal.
bool byName(const Contact &a, const Contact &b) { return a.name.toLower() < b.name.toLower(); }

} // namespace

// The ids still to look up, shared by the lookups running at once.
struct ContactPickerModel::Lookups {
    QList<qint64> userIds;
    qsizetype next = 0;
    // Lookups not yet ended; loading stops when this falls to 0.
    int running = 0;
};

ContactPickerModel::ContactPickerModel(QObject *parent) : ContactPickerModel(nullptr, parent) {}

ContactPickerModel::ContactPickerModel(TdClient *client, QObject *parent) : QAbstractListModel(parent), m_client(client)
{}

ContactPickerModel::~ContactPickerModel() = default;

TdClient *ContactPickerModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

int ContactPickerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_contacts.size());
}

QVariant ContactPickerModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Contact &c = m_contacts.at(index.row());
    switch (role) {
    case UserIdRole:
        return c.userId;
    case NameRole:
    case Qt::DisplayRole:
        return c.name;
    case UsernameRole:
        return c.editableUsername.value_or(QString());
    case StatusTextRole:
        return c.statusText;
    case PhotoFileIdRole:
        return c.photo ? c.photo->id : qint64(0);
    case SelectedRole:
        return m_selected.contains(c.userId);
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactPickerModel::roleNames() const
{
    return {{UserIdRole, "userId"},           {NameRole, "name"},
            {UsernameRole, "username"},       {StatusTextRole, "statusText"},
            {PhotoFileIdRole, "photoFileId"}, {SelectedRole, "selected"}};
}

void ContactPickerModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void ContactPickerModel::setDoneLabel(const QString &label)
{
    if (m_doneLabel == label)
        return;
    m_doneLabel = label;
    emit selectionChanged();
}

void ContactPickerModel::setMinSelected(int count)
{
    // At least one tick is needed whatever the caller asks: 0 or -3 becomes 1, so an empty pick
    // cannot be submitted.
    count = std::max(count, 1);
    if (m_minSelected == count)
        return;
    m_minSelected = count;
    emit selectionChanged();
}

void ContactPickerModel::setShowSkip(bool show)
{
    if (m_showSkip == show)
        return;
    m_showSkip = show;
    emit optionsChanged();
}

void ContactPickerModel::setShowBack(bool show)
{
    if (m_showBack == show)
        return;
    m_showBack = show;
    emit optionsChanged();
}

QVariantList ContactPickerModel::excludedUserIdList() const
{
    QVariantList ids;
    for (qint64 id : m_excluded)
        ids << id;
    return ids;
}

void ContactPickerModel::setExcludedUserIdList(const QVariantList &ids)
{
    QSet<qint64> set;
    for (const QVariant &v : ids)
        set.insert(v.toLongLong());
    setExcludedUserIds(set);
}

void ContactPickerModel::setExcludedUserIds(const QSet<qint64> &ids)
{
    // Frozen once load() has run: loadAsync reads the set after getContacts answers, and rows
    // already shown are not removed for a changed set.
    if (m_excluded == ids || m_started)
        return;
    m_excluded = ids;
    emit optionsChanged();
}

QString ContactPickerModel::doneText() const
{
    // Any tick switches the label to the count, even below m_minSelected: with a minimum of 3 and
    // one tick it shows 1 while canSubmit() is false.
    if (!m_selected.isEmpty())
        return AppStrings::t(u"addMembersDoneWithCount"_s, {{u"value1"_s, QString::number(m_selected.size())}});
    return AppStrings::t(m_doneLabel.isEmpty() ? u"addMembersDone"_s : m_doneLabel);
}

bool ContactPickerModel::canSubmit() const { return !m_submitting && m_selected.size() >= m_minSelected; }

QList<Contact> ContactPickerModel::picked() const
{
    QList<Contact> list;
    for (const Contact &c : m_contacts)
        if (m_selected.contains(c.userId))
            list << c;
    return list;
}

void ContactPickerModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ContactPickerModel::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    emit submittingChanged();
    // canSubmit depends on m_submitting but notifies through selectionChanged.
    emit selectionChanged();
}

// ---- loading

void ContactPickerModel::load()
{
    // The flag is not reset, so a second call does nothing, even after a failed load.
    if (std::exchange(m_started, true))
        return;
    setLoading(true);
    detachTask(loadAsync());
}

QCoro::Task<> ContactPickerModel::loadAsync()
{
    QPointer<ContactPickerModel> self(this);
    TdClient *td = client();
    if (!td) {
        setLoading(false);
        co_return;
    }
    const QJsonObject request{{u"@type"_s, u"getContacts"_s}};
    const ChatAnswer answer = co_await askChat(td, request, AccountSession::kLookupLimit);
    if (!self)
        co_return;
    if (!answer) {
        qCInfo(lcContactPicker).noquote() << "getContacts failed:" << answer.error;
        setLoading(false);
        co_return;
    }
    const QList<qint64> ids = TdJson::int64Array(*answer.value, "user_ids"_L1).value_or(QList<qint64>());
    auto lookups = std::make_shared<Lookups>();
    QSet<qint64> seen;
    // The limit counts positions in TDLib's answer, not rows: with 10 excluded users among the
    // first 300 ids, 290 are kept and the 301st is not taken in their place.
    for (qsizetype i = 0; i < ids.size() && i < kMaxContacts; ++i) {
        const qint64 id = ids.at(i);
        if (m_excluded.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        lookups->userIds << id;
    }
    // Users TDLib already sent show at once; the others are asked a few at a time.
    UserStore &users = AccountSession::of(*td).users();
    QList<qint64> missing;
    for (qint64 id : std::as_const(lookups->userIds)) {
        if (const TdUser *user = users.find(id))
            insertSorted(contactOf(*user));
        else
            missing << id;
    }
    lookups->userIds = missing;
    if (missing.isEmpty()) {
        setLoading(false);
        co_return;
    }
    for (int i = 0; i < kLookupsAtOnce && i < missing.size(); ++i) {
        // Counted before the start, because lookUp may run to its end inside the call, and
        // lookupsEnded then subtracts.
        ++lookups->running;
        detachTask(lookUp(lookups));
    }
}

// Works through the shared list until it is used up: with 20 ids missing, eight waiting lookups
// hold indexes 0 to 7, and the first to finish goes on with index 8. The shared_ptr is taken by
// value to keep the list alive after loadAsync has returned.
QCoro::Task<> ContactPickerModel::lookUp(std::shared_ptr<Lookups> lookups)
{
    QPointer<ContactPickerModel> self(this);
    QPointer<UserStore> users = &AccountSession::of(*client()).users();
    while (lookups->next < lookups->userIds.size()) {
        // The index moves on before the wait, so no two lookups ask for the same entry.
        const qint64 id = lookups->userIds.at(lookups->next++);
        const std::optional<TdUser> user = co_await users->user(id);
        if (!self)
            co_return;
        // Without the store nothing more can be asked, but the model lives on, so this lookup must
        // still be counted as ended.
        if (!users)
            break;
        if (user)
            insertSorted(contactOf(*user));
    }
    lookupsEnded(lookups);
}

void ContactPickerModel::lookupsEnded(const std::shared_ptr<Lookups> &lookups)
{
    if (--lookups->running == 0)
        setLoading(false);
}

void ContactPickerModel::insertSorted(const Contact &contact)
{
    // Relies on the list being sorted already, which holds as long as rows enter only here.
    // upper_bound goes past equal names: "Bob" added to "anna", "bob", "Carl" becomes row 2.
    const auto at = std::upper_bound(m_contacts.cbegin(), m_contacts.cend(), contact, byName);
    const int row = int(at - m_contacts.cbegin());
    beginInsertRows({}, row, row);
    m_contacts.insert(row, contact);
    endInsertRows();
}

// ---- ticks and Done

void ContactPickerModel::toggle(qint64 userId)
{
    if (m_submitting)
        return;
    const auto it = std::find_if(m_contacts.cbegin(), m_contacts.cend(),
                                 [userId](const Contact &c) { return c.userId == userId; });
    // Ids without a row are refused, so m_selected cannot hold a user that picked() would miss.
    if (it == m_contacts.cend())
        return;
    if (!m_selected.remove(userId))
        m_selected.insert(userId);
    const QModelIndex changed = index(int(it - m_contacts.cbegin()));
    emit dataChanged(changed, changed, {SelectedRole});
    emit selectionChanged();
}

// Does not test m_submitting, so a running Done action can untick users. Only rows that were
// ticked are refreshed, and selectionChanged comes once for the whole batch.
void ContactPickerModel::deselect(const QList<qint64> &userIds)
{
    bool any = false;
    for (qsizetype row = 0; row < m_contacts.size(); ++row) {
        if (userIds.contains(m_contacts.at(row).userId) && m_selected.remove(m_contacts.at(row).userId)) {
            emit dataChanged(index(int(row)), index(int(row)), {SelectedRole});
            any = true;
        }
    }
    if (any)
        emit selectionChanged();
}

void ContactPickerModel::submitPicked()
{
    if (canSubmit())
        detachTask(submitDetached());
}

QCoro::Task<> ContactPickerModel::submitDetached()
{
    // Nobody waits for a tap: a failure ends here, the picker usable again.
    try {
        co_await submitAsync();
    } catch (const std::exception &e) {
        qCInfo(lcContactPicker) << "done failed:" << e.what();
    } catch (...) {
        qCInfo(lcContactPicker) << "done failed";
    }
}

QCoro::Task<> ContactPickerModel::submitAsync()
{
    // Tested again because callers can await submitAsync directly, past submitPicked.
    if (!canSubmit())
        co_return;
    const QList<Contact> contacts = picked();
    if (!m_done) {
        // Set before the signal, so that a handler calling finishSubmit() at once clears it.
        setSubmitting(true);
        QVariantList ids;
        for (const Contact &c : contacts)
            ids << c.userId;
        emit doneRequested(ids);
        co_return;
    }
    QPointer<ContactPickerModel> self(this);
    setSubmitting(true);
    // A copy in this frame keeps the function and what it captured alive while its coroutine runs,
    // even if setDoneAction replaces m_done or the model is destroyed.
    const DoneAction done = m_done;
    std::exception_ptr failure;
    try {
        co_await done(contacts);
    } catch (...) {
        // Held back until submitting is cleared, so the picker is usable again before the caller
        // sees the error.
        failure = std::current_exception();
    }
    if (self)
        setSubmitting(false);
    if (failure)
        std::rethrow_exception(failure);
}

void ContactPickerModel::finishSubmit() { setSubmitting(false); }

void ContactPickerModel::skip()
{
    if (!m_submitting)
        emit skipRequested();
}
