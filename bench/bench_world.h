#pragma once

// Worlds and waits the screen benchmarks share.
#include "world_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QString>

// A private chat of the user with one peer, holding the given number of texts whose
// senders take turns in the given order.
inline QJsonObject longPrivateChatWorld(qint64 meId, qint64 peerId, int messages, const QList<qint64> &senders,
                                        const QString &text)
{
    WorldBuilder::UserSpec me;
    me.id = meId;
    me.firstName = QStringLiteral("Alex");
    WorldBuilder b(me);
    WorldBuilder::UserSpec peer;
    peer.id = peerId;
    peer.firstName = QStringLiteral("Dana");
    b.addUser(peer);
    b.addPrivateChat(peerId);
    b.addTextMessages(peerId, messages, senders, text);
    return b.build();
}

// Runs the event loop for the given time.
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
