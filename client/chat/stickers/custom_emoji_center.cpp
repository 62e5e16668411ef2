#include "custom_emoji_center.h"

CustomEmojiCenter &CustomEmojiCenter::shared()
{
    static CustomEmojiCenter instance;
    return instance;
}

void CustomEmojiCenter::request(qint64 customEmojiId)
{
    if (m_resolved.contains(customEmojiId))
        return;
    m_pending.insert(customEmojiId);
    m_batchScheduled = true;
}

bool CustomEmojiCenter::complete(int generation, qint64 customEmojiId, const QString &path)
{
    if (generation != m_generation)
        return false;
    m_pending.remove(customEmojiId);
    m_resolved.insert(customEmojiId, path);
    return true;
}

void CustomEmojiCenter::reset()
{
    ++m_generation;
    m_resolved.clear();
    m_pending.clear();
    m_batchScheduled = false;
}
