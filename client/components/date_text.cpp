#include "date_text.h"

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

QDateTime local(qint64 date) { return QDateTime::fromSecsSinceEpoch(date).toLocalTime(); }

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
