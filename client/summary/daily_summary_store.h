#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Preferences;

// One chat's daily summary schedule.
struct DailySummaryChatConfig {
    bool enabled = false;
    int hour = 21;
    int minute = 0;
    // The day key of the day posted or settled.
    std::optional<QString> lastSent;
    // Milliseconds since the epoch of the last failed or refused attempt.
    std::optional<qint64> lastAttemptMs;

    QJsonObject toJson() const;
    static DailySummaryChatConfig fromJson(const QJsonObject &json);
    bool operator==(const DailySummaryChatConfig &) const = default;
};

// The daily summary schedules, one per account slot and chat, kept in the preference
// "summary.daily.v1". The calls without a slot work on the active account's schedules.
class DailySummaryStore : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRetryMs = 30 * 60 * 1000;

    // activeSlot: the active account slot, read at each call.
    DailySummaryStore(std::shared_ptr<Preferences> prefs, std::function<int()> activeSlot, QObject *parent = nullptr);
    ~DailySummaryStore() override;

    // The app's one store, set by the app at start; none before.
    static DailySummaryStore *shared();
    static void setShared(DailySummaryStore *store);

    DailySummaryChatConfig configFor(qint64 chatId) const { return configFor(m_activeSlot(), chatId); }
    DailySummaryChatConfig configFor(int slot, qint64 chatId) const;
    QList<qint64> enabledChatIds() const { return enabledChatIds(m_activeSlot()); }
    QList<qint64> enabledChatIds(int slot) const;
    bool shouldSendNow(qint64 chatId) const { return shouldSendNow(m_activeSlot(), chatId); }
    bool shouldSendNow(int slot, qint64 chatId) const;

    void setEnabled(qint64 chatId, bool enabled);
    void setSendTime(qint64 chatId, int hour, int minute);
    void markSent(int slot, qint64 chatId, const QString &day);
    void markAttempt(int slot, qint64 chatId);

    int activeSlot() const { return m_activeSlot(); }
    // The local day as "yyyy-MM-dd": now's unless given.
    QString dayKey(std::optional<QDateTime> at = std::nullopt) const;
    QDateTime now() const { return m_now(); }
    // The local wall clock (tests move it).
    void setClockForTests(std::function<QDateTime()> now) { m_now = std::move(now); }

    static QString storeKey(int slot, qint64 chatId);

signals:
    void changed();

private:
    void load();
    void put(const QString &key, const DailySummaryChatConfig &config);

    std::shared_ptr<Preferences> m_prefs;
    std::function<int()> m_activeSlot;
    // Insertion order kept.
    QList<QPair<QString, DailySummaryChatConfig>> m_schedules;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
