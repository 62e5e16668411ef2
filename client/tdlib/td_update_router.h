#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <unordered_map>

// A hash of an update's "@type" for lookups on every update, cheaper here than QHash's.
struct TdTypeNameHash {
    size_t operator()(const QString &type) const noexcept
    {
        return std::hash<std::u16string_view>{}(std::u16string_view(
            reinterpret_cast<const char16_t *>(type.constData()), static_cast<size_t>(type.size())));
    }
};

// Hands each update to the listeners of its "@type" only, synchronously, in the order they
// subscribed. A subscription lives until it is removed or its context object is destroyed.
// Listeners may subscribe or unsubscribe while an update is being delivered: a removed
// listener gets nothing more, a new one gets the next update of its type.
class TdUpdateRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QJsonObject &)>;

    explicit TdUpdateRouter(QObject *parent = nullptr);
    ~TdUpdateRouter() override;

    // Returns the subscription's id (never 0).
    int subscribe(QObject *context, const QStringList &types, Handler handler);
    int subscribe(QObject *context, std::initializer_list<const char *> types, Handler handler);
    // Calls the member function of `receiver`, which is also the context.
    template <typename T> int subscribe(T *receiver, const QStringList &types, void (T::*method)(const QJsonObject &))
    {
        return subscribe(receiver, types,
                         [receiver, method](const QJsonObject &update) { (receiver->*method)(update); });
    }
    void unsubscribe(int id);
    void unsubscribeAll(QObject *context);

    // Delivers one update to the subscribers of its type.
    void deliver(const QJsonObject &update) const;
    // The same, with the update's "@type" already read.
    void deliver(const QJsonObject &update, const QString &type) const;
    bool hasSubscribers(const QString &type) const { return m_byType.count(type) != 0; }
    int subscriberCount(const QString &type) const;

private:
    struct Entry {
        int id = 0;
        QPointer<QObject> context;
        Handler handler;
        bool removed = false;
    };
    using EntryList = QList<std::shared_ptr<Entry>>;

    void remove(const std::shared_ptr<Entry> &entry);

    std::unordered_map<QString, EntryList, TdTypeNameHash> m_byType;
    QHash<int, std::shared_ptr<Entry>> m_byId;
    QHash<int, QStringList> m_typesById;
    QHash<QObject *, QList<int>> m_idsByContext;
    int m_nextId = 0;
};
