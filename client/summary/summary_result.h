#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

// One chat summary: the model's reply read as a title, up to five bullets and a to-do, with
// the whole reply kept beside them.
class SummaryResult {
public:
    SummaryResult() = default;
    SummaryResult(QString title, QStringList bullets, QString todo, QString raw);

    const QString &title() const { return m_title; }
    const QStringList &bullets() const { return m_bullets; }
    const QString &todo() const { return m_todo; }
    const QString &raw() const { return m_raw; }

    // A to-do that is not a word for none.
    bool hasTodo() const;
    bool hasStructured() const;

    // Reads a model reply: "Title:", numbered or dashed bullets and "Todo:" lines.
    static SummaryResult parse(const QString &reply);
    // The JSON form; a present value of the wrong kind throws TypeError.
    static SummaryResult fromJson(const QJsonObject &json);
    // A cached value: the JSON form, or the reply text of the older cache.
    static std::optional<SummaryResult> fromCachePayload(const QJsonValue &value);
    QJsonObject toJson() const;
    // The parts a reader sees: the raw reply only when there are no bullets to show instead.
    SummaryResult shownParts() const;

    // The plain text that is copied and forwarded.
    QString formatShareText(const QString &chatTitle, const QString &footer, const QString &rangeLabel) const;

    bool operator==(const SummaryResult &) const = default;

private:
    QString m_title;
    QStringList m_bullets;
    QString m_todo;
    QString m_raw;
};

// The span of history a summary covers; the value names are part of the cache key.
enum class SummaryTimeRange { hours24, days7, recent80 };

namespace SummaryTimeRanges {
QString name(SummaryTimeRange range);
} // namespace SummaryTimeRanges
