#pragma once

#include "profile_page_base.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The account's default notifications per scope (private chats, groups, channels), and the
// preview and sound of private chats. A scope that could not be read shows as failed with a
// retry, never as on; a write TDLib refuses puts the former value back with a toast.
class NotificationSettingsViewModel : public ProfilePageBase {
    Q_OBJECT
    QML_ELEMENT
    // Until every scope has been read (or failed) once.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The three scope rows: {scope, labelKey, enabled, failed}.
    Q_PROPERTY(QVariantList scopes READ scopes NOTIFY changed)
    // Some scope could not be read.
    Q_PROPERTY(bool anyFailed READ anyFailed NOTIFY changed)
    // The private-chats scope was read, so its preview and sound can be shown and set.
    Q_PROPERTY(bool privateLoaded READ privateLoaded NOTIFY changed)
    Q_PROPERTY(bool preview READ preview NOTIFY changed)
    Q_PROPERTY(bool sound READ sound NOTIFY changed)
public:
    explicit NotificationSettingsViewModel(QObject *parent = nullptr);

    static const QStringList &scopeTypes();
    // A scope object as it is written: the nine fields, defaults for absent ones.
    static QJsonObject written(const QJsonObject &stored);
    static constexpr int kMutedFor = 365 * 24 * 3600;

    bool loading() const { return !m_settled; }
    QVariantList scopes() const;
    bool anyFailed() const { return !m_failed.isEmpty(); }
    bool privateLoaded() const;
    bool preview() const;
    bool sound() const;

    Q_INVOKABLE void load();
    // Reads the scopes that failed again.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void setEnabled(const QString &scope, bool on);
    Q_INVOKABLE void setPreview(bool on);
    Q_INVOKABLE void setSound(bool on);

signals:
    void changed();

private:
    QCoro::Task<> readScope(QString scope);
    void change(const QString &scope, const QString &field, const QJsonValue &value);
    QCoro::Task<> push(QString scope, QJsonObject previous);

    QHash<QString, QJsonObject> m_scopes;
    QSet<QString> m_failed;
    QSet<QString> m_reading;
    int m_pending = 0;
    bool m_settled = false;
};
