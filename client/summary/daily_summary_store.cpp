/*
 * Holds the schedules in a list that is read from one JSON preference at construction and written
 * back whole on each change. The setters and mark calls share one path: configFor gives a copy,
 * the copy is altered, and put stores it, saves and emits changed(). shouldSendNow decides from
 * the stored config and the clock, while markSent and markAttempt record the outcome that its next
 * answer depends on.
 */
#include "daily_summary_store.h"

#include "platform/preferences.h"

#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDailySummary, "vesk.summary.daily")

namespace {

const QString kPref = QStringLiteral("summary.daily.v1");
// Not owned: setShared only stores the pointer, and the destructor clears it.
DailySummaryStore *g_shared = nullptr;

} // namespace

QJsonObject DailySummaryChatConfig::toJson() const
{
    QJsonObject json{{"enabled", enabled}, {"hour", hour}, {"minute", minute}};
    // Unset optionals are left out of the JSON, so fromJson reads them back as unset.
    if (lastSent)
        json.insert("lastSent", *lastSent);
    // JSON numbers are doubles; present-day epoch milliseconds, around 1.7e12, are far below 2^53
    // and stay exact.
    if (lastAttemptMs)
        json.insert("lastAttempt", double(*lastAttemptMs));
    return json;
}

DailySummaryChatConfig DailySummaryChatConfig::fromJson(const QJsonObject &json)
{
    DailySummaryChatConfig c;
    // A missing value or one of the wrong type falls back to the field's default: off, 21 and 0.
    c.enabled = json.value("enabled").isBool() && json.value("enabled").toBool();
    c.hour = json.value("hour").isDouble() ? int(json.value("hour").toDouble()) : 21;
    c.minute = json.value("minute").isDouble() ? int(json.value("minute").toDouble()) : 0;
    if (json.value("lastSent").isString())
        c.lastSent = json.value("lastSent").toString();
    if (json.value("lastAttempt").isDouble())
        c.lastAttemptMs = qint64(json.value("lastAttempt").toDouble());
    return c;
}

DailySummaryStore::DailySummaryStore(std::shared_ptr<Preferences> prefs, std::function<int()> activeSlot,
                                     QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs)),
      m_activeSlot(std::move(activeSlot))
{
    load();
}

DailySummaryStore::~DailySummaryStore()
{
    // Another store may have been made the shared one since, and its pointer must stay.
    if (g_shared == this)
        g_shared = nullptr;
}

DailySummaryStore *DailySummaryStore::shared() { return g_shared; }

void DailySummaryStore::setShared(DailySummaryStore *store) { g_shared = store; }

QString DailySummaryStore::storeKey(int slot, qint64 chatId)
{
    // Slot 0 and chat -100 give "0:-100". enabledChatIds takes this form apart again, so the two
    // must change together.
    return QString::number(slot) + u':' + QString::number(chatId);
}

void DailySummaryStore::load()
{
    m_schedules.clear();
    const std::optional<QString> text = m_prefs->getString(kPref);
    // No saved text, or text that does not parse, leaves the list empty, and each chat then gets
    // the default config.
    if (!text || text->isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcDailySummary).noquote() << "DailySummaryStore load failed: " + error.errorString();
        return;
    }
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.value().isObject())
            m_schedules.append({it.key(), DailySummaryChatConfig::fromJson(it.value().toObject())});
    }
}

DailySummaryChatConfig DailySummaryStore::configFor(int slot, qint64 chatId) const
{
    const QString key = storeKey(slot, chatId);
    for (const auto &entry : m_schedules) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QList<qint64> DailySummaryStore::enabledChatIds(int slot) const
{
    // The colon belongs to the prefix: without it slot 1 would also match the keys of slot 12.
    const QString prefix = QString::number(slot) + u':';
    QList<qint64> out;
    for (const auto &entry : m_schedules) {
        if (!entry.second.enabled || !entry.first.startsWith(prefix))
            continue;
        bool ok = false;
        const qint64 id = entry.first.mid(prefix.size()).toLongLong(&ok);
        if (ok)
            out << id;
    }
    return out;
}

QString DailySummaryStore::dayKey(std::optional<QDateTime> at) const
{
    return at.value_or(m_now()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool DailySummaryStore::shouldSendNow(int slot, qint64 chatId) const
{
    const DailySummaryChatConfig c = configFor(slot, chatId);
    if (!c.enabled)
        return false;
    // The clock is read once, so the day check and the time check cannot fall on different sides
    // of midnight.
    const QDateTime now = m_now();
    // An unset lastSent never equals a day key, so a chat with nothing sent passes.
    if (c.lastSent == dayKey(now))
        return false;
    if (now < QDateTime(now.date(), QTime(c.hour, c.minute)))
        return false;
    // After an attempt at 21:00, the answer stays false until 21:30, which is kRetryMs later.
    return !c.lastAttemptMs || now.toMSecsSinceEpoch() - *c.lastAttemptMs >= kRetryMs;
}

void DailySummaryStore::put(const QString &key, const DailySummaryChatConfig &config)
{
    bool found = false;
    for (auto &entry : m_schedules) {
        if (entry.first == key) {
            entry.second = config;
            found = true;
        }
    }
    if (!found)
        m_schedules.append({key, config});
    // The JSON object orders its keys itself; the schedules are found by key, not by place.
    QJsonObject all;
    for (const auto &entry : m_schedules)
        all.insert(entry.first, entry.second.toJson());
    // Saved before changed() goes out, so listeners find the list and the preference in agreement.
    m_prefs->setString(kPref, QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
    emit changed();
}

void DailySummaryStore::setEnabled(qint64 chatId, bool enabled)
{
    const int slot = m_activeSlot();
    DailySummaryChatConfig c = configFor(slot, chatId);
    c.enabled = enabled;
    if (enabled) {
        // Switching on starts afresh: today counts as unsent and no retry wait applies. Switching
        // off keeps both marks.
        c.lastSent.reset();
        c.lastAttemptMs.reset();
    }
    put(storeKey(slot, chatId), c);
}

void DailySummaryStore::setSendTime(qint64 chatId, int hour, int minute)
{
    const int slot = m_activeSlot();
    DailySummaryChatConfig c = configFor(slot, chatId);
    // Out-of-range input is pulled to the nearest bound: 24:75 becomes 23:59.
    c.hour = std::clamp(hour, 0, 23);
    c.minute = std::clamp(minute, 0, 59);
    // With the marks cleared, a new time can send today even if a summary already went out at the
    // old one.
    c.lastSent.reset();
    c.lastAttemptMs.reset();
    put(storeKey(slot, chatId), c);
}

void DailySummaryStore::markSent(int slot, qint64 chatId, const QString &day)
{
    // The slot comes from the caller, so the result lands on the right account even if the active
    // one has changed meanwhile.
    DailySummaryChatConfig c = configFor(slot, chatId);
    c.lastSent = day;
    c.lastAttemptMs.reset();
    put(storeKey(slot, chatId), c);
}

void DailySummaryStore::markAttempt(int slot, qint64 chatId)
{
    DailySummaryChatConfig c = configFor(slot, chatId);
    // lastSent is left alone, so the day stays open and shouldSendNow allows another try after the
    // wait.
    c.lastAttemptMs = m_now().toMSecsSinceEpoch();
    put(storeKey(slot, chatId), c);
}
