#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The birthday sheet's wheels: month, day and year (or no year). The day wheel offers only
// the days the month has in the chosen year; with no year, February has 29.
class ProfileBirthdayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int month READ month WRITE setMonth NOTIFY monthChanged)
    Q_PROPERTY(int day READ day WRITE setDay NOTIFY dayChanged)
    // 0 for no year, n for the n-th entry of years counting from 1.
    Q_PROPERTY(int yearIndex READ yearIndex WRITE setYearIndex NOTIFY yearIndexChanged)
    // The years offered, newest first.
    Q_PROPERTY(QVariantList years READ years NOTIFY yearsChanged)
    // How many days the day wheel offers.
    Q_PROPERTY(int dayCount READ dayCount NOTIFY dayCountChanged)
public:
    explicit ProfileBirthdayState(QObject *parent = nullptr);

    // The years from this one down to 1900; the current local year unless set.
    void setCurrentYear(int year);
    // The birthday the sheet opens on; 0 for an unknown part.
    Q_INVOKABLE void start(int day, int month, int year);

    int month() const { return m_month; }
    void setMonth(int month);
    int day() const { return m_day; }
    void setDay(int day);
    int yearIndex() const { return m_yearIndex; }
    void setYearIndex(int index);
    QVariantList years() const;
    int dayCount() const { return daysIn(m_month, year()); }

    // The year chosen, 0 for none.
    int year() const;
    // Done: {day, month, year} with the day held to the month's length.
    Q_INVOKABLE QVariantMap result() const;

    // The days of the month in the year (0: any year, so February has 29).
    static int daysIn(int month, int year);

signals:
    void monthChanged();
    void dayChanged();
    void yearIndexChanged();
    void dayCountChanged();
    void yearsChanged();

private:
    // Sets the three and signals what changed.
    void set(int month, int day, int yearIndex);

    int m_firstYear;
    int m_month = 1;
    int m_day = 1;
    int m_yearIndex = 0;
};
