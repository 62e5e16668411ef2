#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Custom emoji of the active account, resolved by id. Lookups carry the generation they
// began in; results of an older generation are dropped.
class CustomEmojiCenter {
public:
    static CustomEmojiCenter &shared();

    int generation() const { return m_generation; }
    const QHash<qint64, QString> &resolved() const { return m_resolved; }
    const QSet<qint64> &pendingIds() const { return m_pending; }
    bool isBatchScheduled() const { return m_batchScheduled; }

    // Queues an id for the next batch request.
    void request(qint64 customEmojiId);
    // Stores a lookup's result (the sticker's local path) when its generation is current.
    bool complete(int generation, qint64 customEmojiId, const QString &path);

    // Forgets everything of the previous account; lookups in flight are dropped.
    void reset();

private:
    int m_generation = 0;
    QHash<qint64, QString> m_resolved;
    QSet<qint64> m_pending;
    bool m_batchScheduled = false;
};
