#pragma once

#include "call_manager.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// What the call screen shows of its manager: the status line, the duration, which layers
// and controls are up. Ticks once a second while shown, to keep the duration current.
class CallScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CallManager *manager READ manager WRITE setManager NOTIFY managerChanged)
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(bool videoActive READ videoActive NOTIFY changed)
    Q_PROPERTY(bool ringingIncoming READ ringingIncoming NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool secureRowShown READ secureRowShown NOTIFY changed)
    Q_PROPERTY(QString secureEmojis READ secureEmojis NOTIFY changed)
    Q_PROPERTY(bool localVideoShown READ localVideoShown NOTIFY changed)
    Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
public:
    explicit CallScreenState(QObject *parent = nullptr);

    CallManager *manager() const { return m_manager; }
    void setManager(CallManager *manager);
    bool shown() const { return m_timer.isActive(); }
    void setShown(bool shown);

    bool videoActive() const;
    bool ringingIncoming() const;
    QString statusText() const;
    bool secureRowShown() const;
    QString secureEmojis() const;
    bool localVideoShown() const;
    QString shownName() const;

    // A toast over the item's window.
    Q_INVOKABLE void toast(QQuickItem *item, const QString &key) const;

    // "mm:ss" from the start to now; minutes do not wrap into hours.
    static QString durationText(std::optional<QDateTime> activeSince, const QDateTime &now);

signals:
    void managerChanged();
    void shownChanged();
    void changed();

private:
    QDateTime now() const { return m_manager ? m_manager->now() : QDateTime::currentDateTime(); }

    QPointer<CallManager> m_manager;
    QMetaObject::Connection m_connection;
    QTimer m_timer;
};
