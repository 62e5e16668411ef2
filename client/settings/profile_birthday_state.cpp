#include "profile_birthday_state.h"

#include <QDate>
#include <algorithm>

namespace {
constexpr int kLastYear = 1900;
}

ProfileBirthdayState::ProfileBirthdayState(QObject *parent) : QObject(parent), m_firstYear(QDate::currentDate().year())
{}

void ProfileBirthdayState::setCurrentYear(int year)
{
    year = std::max(year, kLastYear);
    if (year == m_firstYear)
        return;
    m_firstYear = year;
    m_yearIndex = 0;
    emit yearsChanged();
    emit changed();
}

int ProfileBirthdayState::daysIn(int month, int year)
{
    static constexpr int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && year > 0 && !QDate::isLeapYear(year))
        return 28;
    return lengths[month - 1];
}

void ProfileBirthdayState::start(int day, int month, int year)
{
    m_month = month >= 1 && month <= 12 ? month : 1;
    m_day = day >= 1 && day <= 31 ? day : 1;
    m_yearIndex = year >= kLastYear && year <= m_firstYear ? m_firstYear - year + 1 : 0;
    emit changed();
}

void ProfileBirthdayState::setMonth(int month)
{
    month = std::clamp(month, 1, 12);
    if (month == m_month)
        return;
    m_month = month;
    emit changed();
}

void ProfileBirthdayState::setDay(int day)
{
    day = std::clamp(day, 1, 31);
    if (day == m_day)
        return;
    m_day = day;
    emit changed();
}

void ProfileBirthdayState::setYearIndex(int index)
{
    index = std::clamp(index, 0, m_firstYear - kLastYear + 1);
    if (index == m_yearIndex)
        return;
    m_yearIndex = index;
    emit changed();
}

QVariantList ProfileBirthdayState::years() const
{
    QVariantList out;
    for (int y = m_firstYear; y >= kLastYear; --y)
        out << y;
    return out;
}

int ProfileBirthdayState::year() const { return m_yearIndex > 0 ? m_firstYear - m_yearIndex + 1 : 0; }

QVariantMap ProfileBirthdayState::result() const
{
    const int y = year();
    return {{QStringLiteral("day"), std::min(m_day, daysIn(m_month, y))},
            {QStringLiteral("month"), m_month},
            {QStringLiteral("year"), y}};
}
