/*
 * Gathers candidate emoji ids, offers them tab by tab and sends the chosen one to TDLib as the
 * account's status. open() resets the tab and the options, has the pack store load and starts
 * loadOptions(). The getters for tabs, cells and the empty text work from m_optionIds and the
 * store on each read, so the single changed() signal refreshes them together. pick() and clear()
 * both end in set(), which sends one request at a time and, if the sheet is still shown, emits
 * finished() after success and failure alike.
 */
#include "emoji_status_picker_model.h"

#include "chat/composer/custom_emoji_pack_store.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// An id given as an integer, a real number (truncated) or decimal text.
std::optional<qint64> idOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        // The conversion below is undefined for NaN and infinity, so they count as no id.
        if (!std::isfinite(d))
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 id = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}

// Stickers without a custom emoji id are left out, so a position in this list matches a cell, not
// a place in the pack's sticker list.
QList<qint64> packIds(const CustomEmojiPack &pack)
{
    QList<qint64> ids;
    for (const TdSticker &item : pack.stickers) {
        if (item.customEmojiId != 0)
            ids.append(item.customEmojiId);
    }
    return ids;
}
} // namespace

EmojiStatusPickerModel::EmojiStatusPickerModel(QObject *parent) : QObject(parent) {}

EmojiStatusPickerModel::EmojiStatusPickerModel(TdClient *client, CustomEmojiPackStore *store, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_store(store)
{}

TdClient &EmojiStatusPickerModel::client() const
{
    return TdClient::given(m_client ? m_client : ClientContext::of(this));
}

CustomEmojiPackStore &EmojiStatusPickerModel::store() const
{
    return m_store ? *m_store : CustomEmojiPackStore::shared();
}

void EmojiStatusPickerModel::setCurrentStatus(const QString &id)
{
    // Text that is not a number parses as 0, which counts as no status.
    const qint64 value = id.trimmed().toLongLong();
    if (value == m_current)
        return;
    m_current = value;
    emit changed();
}

int EmojiStatusPickerModel::selectedTab() const
{
    // The packs changed under a pack tab: back to the statuses.
    return m_tab > packTabs().size() ? 0 : m_tab;
}

void EmojiStatusPickerModel::setSelectedTab(int tab)
{
    // There is no upper check: m_tab keeps the value, and selectedTab() reads it as 0 while there
    // are too few packs. With two packs, tab 3 reads as 0.
    if (tab == m_tab || tab < 0)
        return;
    m_tab = tab;
    emit changed();
}

QList<qint64> EmojiStatusPickerModel::cellIds() const
{
    const int tab = selectedTab();
    if (tab == 0)
        return m_optionIds;
    const CustomEmojiPackStore &packs = store();
    // Tab 0 is the suggestions, so tab k shows the pack at k - 1.
    return packs.isPremium() && tab <= packs.packs().size() ? packIds(packs.packs().at(tab - 1)) : QList<qint64>();
}

QVariantList EmojiStatusPickerModel::cells() const
{
    QVariantList list;
    for (qint64 id : cellIds())
        list.append(QString::number(id));
    return list;
}

QString EmojiStatusPickerModel::emptyText() const
{
    // While the suggestions load, an empty list does not yet mean that there are none.
    if (selectedTab() == 0 && !m_options)
        return {};
    if (!cellIds().isEmpty())
        return {};
    // With neither suggestions nor pack tabs there is nothing to choose anywhere, so the text
    // differs from that of one empty tab among others.
    if (selectedTab() == 0 && packTabs().isEmpty())
        return AppStrings::t(u"emojiStatusNoAvailableStatusesPremiumRequired"_s);
    return AppStrings::t(u"emojiStatusNoAvailableStatuses"_s);
}

QVariantList EmojiStatusPickerModel::packTabs() const
{
    QVariantList tabs;
    const CustomEmojiPackStore &packs = store();
    if (!packs.isPremium())
        return tabs;
    for (const CustomEmojiPack &pack : packs.packs()) {
        const QList<qint64> ids = packIds(pack);
        tabs.append(QVariantMap{{u"emojiId"_s, ids.isEmpty() ? QString() : QString::number(ids.first())},
                                {u"coverFileId"_s, pack.cover ? pack.cover->id : qint64(0)}});
    }
    return tabs;
}

void EmojiStatusPickerModel::setDuration(int index)
{
    if (index == m_duration || index < 0 || index >= durationSeconds().size())
        return;
    m_duration = index;
    emit changed();
}

QStringList EmojiStatusPickerModel::durationLabels()
{
    QStringList labels;
    for (const char *key : {"emojiStatusForever", "emojiStatusFor1Hour", "emojiStatusFor8Hours", "emojiStatusFor1Day",
                            "emojiStatusFor2Days"})
        labels << AppStrings::t(QString::fromLatin1(key));
    return labels;
}

// Same order and length as durationLabels(), because m_duration indexes both: index 2 is 8 * 3600
// = 28800 seconds.
QList<int> EmojiStatusPickerModel::durationSeconds() { return {0, 3600, 8 * 3600, 86400, 2 * 86400}; }

void EmojiStatusPickerModel::setPage(QQuickItem *page)
{
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit changed();
}

void EmojiStatusPickerModel::open()
{
    m_shown = true;
    m_tab = 0;
    // Without a value optionsLoaded() is false, which also keeps emptyText() blank until the new
    // answer.
    m_options.reset();
    m_optionIds.clear();
    CustomEmojiPackStore &packs = store();
    // A plain connection would be added again at each opening and repeat changed() that many
    // times.
    connect(&packs, &CustomEmojiPackStore::changed, this, &EmojiStatusPickerModel::changed, Qt::UniqueConnection);
    // The store can be shared, so it gets this model's client only while no load has been
    // requested.
    if (!packs.loadRequested())
        packs.setClient(&client());
    packs.loadIfNeeded();
    emit changed();
    // The raised number makes a load left over from an earlier opening stop after its current
    // wait.
    loadOptions(++m_generation);
}

QList<qint64> EmojiStatusPickerModel::idsOf(const QJsonObject &answer)
{
    QList<qint64> ids;
    for (const QJsonValue &value : answer.value("emoji_statuses"_L1).toArray()) {
        const QJsonObject status = value.toObject();
        std::optional<qint64> id = idOf(status.value("custom_emoji_id"_L1));
        // The id inside "type" is read only when the status has no readable id of its own.
        if (!id)
            id = idOf(status.value("type"_L1).toObject().value("custom_emoji_id"_L1));
        if (id && *id != 0)
            ids.append(*id);
    }
    for (const QJsonValue &value : answer.value("custom_emoji_ids"_L1).toArray()) {
        const std::optional<qint64> id = idOf(value);
        if (id && *id != 0)
            ids.append(*id);
    }
    return ids;
}

QCoro::Task<> EmojiStatusPickerModel::loadOptions(int generation)
{
    QPointer<EmojiStatusPickerModel> self(this);
    TdClient &td = client();
    // Fixed before the first wait, so both requests go to the same client even if the active one
    // changes meanwhile.
    const int clientId = td.activeClientId();
    QList<qint64> found;
    // The default statuses are asked for only when the themed request failed or gave no ids.
    for (const char *type : {"getThemedEmojiStatuses", "getDefaultEmojiStatuses"}) {
        try {
            QJsonObject request{{"@type", QString::fromLatin1(type)}};
            const QJsonObject answer = co_await td.queryTo(request, clientId);
            found = idsOf(answer);
        } catch (const std::exception &) {
            // Nothing from this one: the next is asked.
        }
        // Failed requests come through here too. self is tested first, because m_generation is a
        // member of an object that may be gone.
        if (!self || generation != m_generation)
            co_return;
        if (!found.isEmpty())
            break;
    }
    // Removes repeats and keeps first positions: 5, 7, 5 becomes 5, 7.
    QList<qint64> unique;
    QSet<qint64> seen;
    for (qint64 id : found) {
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    }
    // Set even when both requests failed, so that loading ends and emptyText() can show its text.
    m_options = unique;
    m_optionIds = unique;
    emit changed();
}

QJsonObject EmojiStatusPickerModel::setRequest(qint64 id, qint64 expirationDate)
{
    // A null status asks TDLib to remove the present one.
    if (id == 0)
        return QJsonObject{{"@type", "setEmojiStatus"}, {"emoji_status", QJsonValue::Null}};
    // TDLib's JSON interface carries 64-bit ids as text.
    const QJsonObject type{{"@type", "emojiStatusTypeCustomEmoji"}, {"custom_emoji_id", QString::number(id)}};
    return QJsonObject{
        {"@type", "setEmojiStatus"},
        {"emoji_status", QJsonObject{{"@type", "emojiStatus"}, {"type", type}, {"expiration_date", expirationDate}}}};
}

void EmojiStatusPickerModel::pick(int index)
{
    // The index is checked against the tab's present list, which may have changed since the view
    // drew it.
    const QList<qint64> ids = cellIds();
    if (index < 0 || index >= ids.size())
        return;
    set(ids.at(index));
}

void EmojiStatusPickerModel::clear() { set(0); }

QCoro::Task<> EmojiStatusPickerModel::set(qint64 id)
{
    // A pick made while a request runs is dropped, not queued.
    if (m_setting)
        co_return;
    m_setting = true;
    QPointer<EmojiStatusPickerModel> self(this);
    // Clearing has no expiry. For a status, duration index 1 gives the present time plus 3600
    // seconds, while index 0 leaves the expiry at 0.
    const int seconds = id == 0 ? 0 : durationSeconds().value(m_duration);
    const qint64 expiry = seconds > 0 ? QDateTime::currentSecsSinceEpoch() + seconds : 0;
    QString failure;
    try {
        QJsonObject request = setRequest(id, expiry);
        co_await client().query(request);
    } catch (const TdError &e) {
        // Statuses are a premium feature; other refusals say what happened.
        failure = e.message().contains(u"PREMIUM"_s, Qt::CaseInsensitive)
            ? AppStrings::t(u"emojiStatusSetRequiresPremiumFailed"_s)
            : AppStrings::t(u"emojiStatusSetFailed"_s, {{u"value1"_s, e.message()}});
    } catch (const std::exception &e) {
        failure = AppStrings::t(u"emojiStatusSetFailed"_s, {{u"value1"_s, QString::fromUtf8(e.what())}});
    }
    if (!self)
        co_return;
    // Released before the m_shown test; otherwise a sheet dismissed during the request could never
    // set a status again.
    m_setting = false;
    // Dismissed meanwhile: neither finished() nor a failure toast follows.
    if (!m_shown)
        co_return;
    m_shown = false;
    emit finished();
    if (!failure.isEmpty())
        (m_prompts ? *m_prompts : m_pagePrompts).toast(failure);
}
