#pragma once

#include "chat/info/admin_log_events.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <chrono>
#include <memory>

class TdClient;

// The latest events of a supergroup's or channel's admin log, one card each with the acting
// user, the date and the kind of action, narrowed by the kinds the user picks. The cards show
// as soon as TDLib lists them; actors are looked up a few at a time, each under a time limit,
// and named on their cards as they arrive. Actors known once stay known for the page's life.
class AdminLogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The last load failed: the page says the log cannot be read.
    Q_PROPERTY(bool noPermission READ noPermission NOTIFY stateChanged)
    Q_PROPERTY(AdminLogEvents *events READ events CONSTANT)
    // The string keys of the kinds of events the user may pick, in order.
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    // Bit i set: the kind i is shown.
    Q_PROPERTY(int filterMask READ filterMask NOTIFY filterMaskChanged)
public:
    static constexpr int kEventLimit = 50;
    static constexpr int kLookupsAtOnce = 4;
    static constexpr std::chrono::milliseconds kRequestLimit{15000};

    explicit AdminLogViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    AdminLogViewModel(TdClient *client, qint64 chatId, QObject *parent = nullptr);
    ~AdminLogViewModel() override;

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    bool loading() const { return m_loading; }
    bool noPermission() const { return m_noPermission; }
    AdminLogEvents *events() const { return m_events; }
    QStringList filterLabels() const;
    int filterMask() const { return m_filterMask; }
    static int allFilters();

    // Reads the log again (also the refresh).
    Q_INVOKABLE void load();
    // Shows or hides one kind and reads the log again; the last kind shown stays on.
    Q_INVOKABLE void setFilter(int index, bool on);

    // The text of an event's action (its "ChatEventAction"; empty for none).
    static QString actionText(const QJsonObject &action);
    // An actor's name from a TDLib user: first and last name, else the username, else "Users".
    static QString userName(const QJsonObject &user);
    // The acting user of an event: its member_id when that is a user, else an older user_id.
    static qint64 actorOf(const QJsonObject &event);
    // The request's filters for a mask: null for every kind.
    static QJsonValue filtersFor(int mask);

signals:
    void chatIdChanged();
    void stateChanged();
    void filterMaskChanged();

private:
    struct Actor {
        QString name;
        qint64 photoFileId = 0;
    };
    struct Lookups;
    TdClient *client() const;
    QCoro::Task<> loadAsync(quint64 generation);
    QCoro::Task<> lookUp(std::shared_ptr<Lookups> lookups);
    void setState(bool loading, bool noPermission);

    QPointer<TdClient> m_client;
    qint64 m_chatId = 0;
    bool m_loading = false;
    bool m_noPermission = false;
    int m_filterMask;
    quint64 m_generation = 0;
    AdminLogEvents *m_events;
    QHash<qint64, Actor> m_actors;
    // Looked up now: not asked again by a second load.
    QSet<qint64> m_asking;
};
