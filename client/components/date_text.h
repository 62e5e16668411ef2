#pragma once

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>

// Short numeric date and time labels in local time with a 24-hour clock; a date below 1
// means none and gives the empty text.
class DateText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DateText(QObject *parent = nullptr) : QObject(parent) {}

    // Chat-list label: the time today, else the short date.
    static QString listLabelAt(qint64 date, const QDateTime &now);
    // Bubble label: always the time.
    static QString bubbleLabelAt(qint64 date);
    // Separator label: the time today, else the short date and the time.
    static QString separatorLabelAt(qint64 date, const QDateTime &now);

    Q_INVOKABLE QString listLabel(qint64 date) const { return listLabelAt(date, QDateTime::currentDateTime()); }
    Q_INVOKABLE QString bubbleLabel(qint64 date) const { return bubbleLabelAt(date); }
    Q_INVOKABLE QString separatorLabel(qint64 date) const
    {
        return separatorLabelAt(date, QDateTime::currentDateTime());
    }
};
