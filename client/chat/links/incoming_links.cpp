/*
 * Queues trimmed links until takeAll() hands them over and leaves the queue empty.
 */
#include "incoming_links.h"

IncomingLinks &IncomingLinks::shared()
{
    static IncomingLinks instance;
    return instance;
}

IncomingLinks::IncomingLinks(QObject *parent) : QObject(parent) {}

void IncomingLinks::add(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return;
    m_pending << trimmed;
    // With 16 links waiting, a seventeenth pushes out the first.
    while (m_pending.size() > kMaxPending)
        m_pending.removeFirst();
    emit arrived();
}

QStringList IncomingLinks::takeAll() { return std::exchange(m_pending, {}); }
