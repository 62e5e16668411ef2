#pragma once

#include "profile_page_base.h"

#include <QJsonObject>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The devices logged in to the account: this one, the others, terminating one other or all
// of them. The list changes only after TDLib confirmed a termination.
class SessionsViewModel : public ProfilePageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // No list could be read yet: the page offers to try again.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    // This device's row {id, title, subtitle}; empty when TDLib named none.
    Q_PROPERTY(QVariantMap current READ current NOTIFY changed)
    // The other devices' rows, in TDLib's order.
    Q_PROPERTY(QVariantList others READ others NOTIFY changed)
    // A termination is on its way.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit SessionsViewModel(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    QVariantMap current() const;
    QVariantList others() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void load();
    // Asks, then terminates the other session of that id (decimal text).
    Q_INVOKABLE void terminate(const QString &id);
    Q_INVOKABLE void terminateAll();

    // The row of a TDLib "session": title (the app's name or "App") and the line of
    // device, platform and place.
    static QVariantMap row(const QJsonObject &session);

signals:
    void changed();

private:
    QCoro::Task<> doLoad();
    QCoro::Task<> doTerminate(QJsonObject session);
    QCoro::Task<> doTerminateAll();

    bool m_loading = true;
    bool m_loaded = false;
    bool m_loadFailed = false;
    bool m_busy = false;
    std::optional<QJsonObject> m_current;
    QList<QJsonObject> m_others;
};
