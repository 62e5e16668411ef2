#include "date_text.h"

#include <limits>

namespace {

QString two(int value) { return QString::number(value).rightJustified(2, u'0'); }

QString timeOf(const QDateTime &at) { return two(at.time().hour()) + u':' + two(at.time().minute()); }

QString shortDate(const QDateTime &at, const QDateTime &now)
{
    const QDate day = at.date();
    const QString monthDay = two(day.month()) + u'/' + two(day.day());
    if (day.year() == now.date().year())
        return monthDay;
    return QString::number(day.year()) + u'/' + monthDay;
}

// The local wall clock of a moment, as a date and time. The zone's offset is looked up once
// a quarter hour of dates (offsets change only on such boundaries) and kept for a minute:
// each lookup reads the zone file, and a transcript makes a label for every message.
QDateTime local(qint64 date)
{
    struct Offset {
        qint64 quarter = std::numeric_limits<qint64>::min();
        qint64 checkedAtMs = 0;
        int seconds = 0;
    };
    static thread_local Offset cached;
    const qint64 quarter = date / 900;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (quarter != cached.quarter || nowMs - cached.checkedAtMs > 60000 || nowMs < cached.checkedAtMs) {
        cached.seconds = QDateTime::fromSecsSinceEpoch(date).toLocalTime().offsetFromUtc();
        cached.quarter = quarter;
        cached.checkedAtMs = nowMs;
    }
    return QDateTime::fromSecsSinceEpoch(date + cached.seconds, Qt::UTC);
}

} // namespace

QString DateText::listLabelAt(qint64 date, const QDateTime &now)
{
    if (date < 1)
        return {};
    const QDateTime at = local(date);
    const QDateTime today = now.toLocalTime();
    return at.date() == today.date() ? timeOf(at) : shortDate(at, today);
}

QString DateText::bubbleLabelAt(qint64 date) { return date < 1 ? QString() : timeOf(local(date)); }

QString DateText::separatorLabelAt(qint64 date, const QDateTime &now)
{
    if (date < 1)
        return {};
    const QDateTime at = local(date);
    const QDateTime today = now.toLocalTime();
    if (at.date() == today.date())
        return timeOf(at);
    return shortDate(at, today) + u' ' + timeOf(at);
}
