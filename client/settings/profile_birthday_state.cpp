/*
 * Holds the month, day and year choice of a birthday picker and turns it into a date. The changes
 * go through set(), which stores the three values together and signals what moved. The year is
 * held as an index: 0 for no year, 1 for m_firstYear, then backwards to 1900.
 */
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
    // The index counts from m_firstYear, so the old one would now mean another year; it goes back
    // to 0. A start() with a year therefore has to come after this call.
    m_firstYear = year;
    emit yearsChanged();
    set(m_month, m_day, 0);
}

void ProfileBirthdayState::set(int month, int day, int yearIndex)
{
    const int count = dayCount();
    const bool monthMoved = month != m_month;
    const bool dayMoved = day != m_day;
    const bool yearMoved = yearIndex != m_yearIndex;
    // All three are stored before the first signal, so a handler does not see a half-changed date.
    m_month = month;
    m_day = day;
    m_yearIndex = yearIndex;
    if (monthMoved)
        emit monthChanged();
    if (dayMoved)
        emit dayChanged();
    if (yearMoved)
        emit yearIndexChanged();
    if (count != dayCount())
        emit dayCountChanged();
}

int ProfileBirthdayState::daysIn(int month, int year)
{
    static constexpr int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    // Without a year, February keeps 29 days, so a birthday on the 29th can be entered.
    if (month == 2 && year > 0 && !QDate::isLeapYear(year))
        return 28;
    return lengths[month - 1];
}

// Values out of range become 1, or no year. With m_firstYear 2024, the year 2000 gets the index
// 25, and year() gives back 2024 - 25 + 1 = 2000.
void ProfileBirthdayState::start(int day, int month, int year)
{
    set(month >= 1 && month <= 12 ? month : 1, day >= 1 && day <= 31 ? day : 1,
        year >= kLastYear && year <= m_firstYear ? m_firstYear - year + 1 : 0);
}

void ProfileBirthdayState::setMonth(int month) { set(std::clamp(month, 1, 12), m_day, m_yearIndex); }

void ProfileBirthdayState::setDay(int day) { set(m_month, std::clamp(day, 1, 31), m_yearIndex); }

void ProfileBirthdayState::setYearIndex(int index)
{
    set(m_month, m_day, std::clamp(index, 0, m_firstYear - kLastYear + 1));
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
    // The stored day may exceed the month, so it is cut here: 31 in February gives 29 without a
    // year and 28 for 2023.
    return {{QStringLiteral("day"), std::min(m_day, daysIn(m_month, y))},
            {QStringLiteral("month"), m_month},
            {QStringLiteral("year"), y}};
}
