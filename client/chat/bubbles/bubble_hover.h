#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// The one bubble of the window that shows its hover actions: the last one the pointer moved
// over. A bubble whose pointer state went stale under a popup gives way to the next one
// hovered, and none keeps its actions once the action menu opened.
class BubbleHover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *owner READ owner WRITE setOwner NOTIFY ownerChanged)
public:
    using QObject::QObject;
    QObject *owner() const { return m_owner; }
    void setOwner(QObject *owner)
    {
        if (m_owner == owner)
            return;
        if (m_owner)
            disconnect(m_owner, &QObject::destroyed, this, nullptr);
        m_owner = owner;
        if (owner) {
            connect(owner, &QObject::destroyed, this, [this] {
                m_owner = nullptr;
                emit ownerChanged();
            });
        }
        emit ownerChanged();
    }
    // Gives up the actions when the bubble holds them.
    Q_INVOKABLE void release(QObject *bubble)
    {
        if (m_owner == bubble)
            setOwner(nullptr);
    }

signals:
    void ownerChanged();

private:
    QPointer<QObject> m_owner;
};
