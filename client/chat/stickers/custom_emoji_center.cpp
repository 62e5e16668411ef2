/*
 * Collects custom emoji ids into batches, asks TDLib for their stickers and keeps the answers by
 * id. request queues an id and starts one timer; flush takes the whole queue, sends it in chunks
 * and stores each sticker before announcing it with resolved. Readers call get, and
 * chooseCustomEmojiPlayer turns the stored record into a player and file ids. The generation,
 * raised by reset, tells flush that an answer belongs to an earlier account.
 */
#include "custom_emoji_center.h"

#include "platform/account_switch.h"

#include "tdlib/sticker_set_store.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace {

// Counted from the first queued id and not extended by later ones: ids asked for at 0 ms and 30 ms
// leave together at 40 ms.
constexpr int kBatchDelayMs = 40;
// 450 ids make three requests of 200, 200 and 50.
constexpr qsizetype kChunk = 200;

// Built outside the coroutine: GCC 12 cannot keep brace-initialised literals in its frame.
QJsonObject stickersRequest(const QList<qint64> &ids)
{
    QJsonArray chunk;
    // TDLib's JSON carries 64-bit ids as strings, since a JSON number read as a double loses
    // digits above 2^53.
    for (qint64 id : ids)
        chunk.append(QString::number(id));
    QJsonObject request;
    request.insert(QStringLiteral("@type"), QStringLiteral("getCustomEmojiStickers"));
    request.insert(QStringLiteral("custom_emoji_ids"), chunk);
    return request;
}

} // namespace

CustomEmojiChoice chooseCustomEmojiPlayer(const std::optional<CustomEmojiSticker> &s, double size)
{
    if (!s)
        return {};
    // A missing reference and a file id of 0 both count as no file.
    const qint64 file = s->sticker ? s->sticker->id : 0;
    const qint64 thumb = s->thumbnail ? s->thumbnail->id : 0;
    if (s->isTgs && file) {
        // With a thumbnail, a TGS emoji of size 20 is drawn as that still and one of size 32 is
        // animated. Without a thumbnail it is animated at either size.
        if (size >= 28 || !thumb)
            return {CustomEmojiPlayer::Animated, file, thumb};
        return {CustomEmojiPlayer::Still, thumb, 0};
    }
    if (s->isWebm && file)
        return {CustomEmojiPlayer::Video, file, thumb};
    // Also reached by a TGS or WebM record without a file id, which then shows its thumbnail.
    if (file || thumb)
        return {CustomEmojiPlayer::Still, file ? file : thumb, 0};
    return {};
}

CustomEmojiCenter &CustomEmojiCenter::shared()
{
    // Created on first use and not deleted here, so the pointer held by the account callback stays
    // valid.
    static auto *instance = [] {
        auto *center = new CustomEmojiCenter();
        AccountSwitch::onActiveAccountChanged([center] { center->reset(); });
        return center;
    }();
    return *instance;
}

CustomEmojiCenter::CustomEmojiCenter(Query query, QObject *parent) : QObject(parent), m_query(std::move(query)) {}

std::optional<CustomEmojiSticker> CustomEmojiCenter::get(qint64 customEmojiId) const
{
    auto it = m_resolved.constFind(customEmojiId);
    if (it == m_resolved.constEnd())
        return std::nullopt;
    return *it;
}

void CustomEmojiCenter::request(qint64 customEmojiId)
{
    if (customEmojiId == 0 || m_resolved.contains(customEmojiId) || m_pendingSet.contains(customEmojiId))
        return;
    // The list keeps the order of the requests and the set answers the duplicate check; both must
    // hold the same ids.
    m_pending.append(customEmojiId);
    m_pendingSet.insert(customEmojiId);
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(kBatchDelayMs, this, [this] { flush(); });
}

void CustomEmojiCenter::reset()
{
    ++m_generation;
    m_resolved.clear();
    m_pending.clear();
    m_pendingSet.clear();
    m_flushScheduled = false;
}

// The request is taken by value, so it lives in the coroutine frame while the query is under way.
QCoro::Task<QJsonObject> CustomEmojiCenter::send(QJsonObject request)
{
    if (m_query)
        co_return co_await m_query(std::move(request));
    co_return co_await TdClient::given(m_client).query(std::move(request));
}

QCoro::Task<> CustomEmojiCenter::flush()
{
    const int generation = m_generation;
    m_flushScheduled = false;
    // Taking the queue before the first wait lets ids requested meanwhile form a batch of their
    // own. An id that gets no answer is no longer pending, so it can be requested again.
    const QList<qint64> ids = std::exchange(m_pending, {});
    m_pendingSet.clear();
    QPointer<CustomEmojiCenter> self(this);
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        QJsonObject request = stickersRequest(ids.mid(from, kChunk));
        QJsonObject answer;
        try {
            answer = co_await send(std::move(request));
        } catch (...) {
            if (!self)
                co_return;
            continue;
        }
        if (!self || m_generation != generation)
            co_return;
        try {
            // An answer without this array reads as an empty list and stores nothing.
            const QJsonValue list = answer.value(QLatin1StringView("stickers"));
            for (const QJsonValue &item : list.toArray()) {
                if (!item.isObject())
                    continue;
                const std::optional<TdSticker> sticker = TdSticker::from(item.toObject());
                if (!sticker || sticker->customEmojiId == 0)
                    continue;
                CustomEmojiSticker record;
                record.isTgs = sticker->isTgs;
                record.isWebm = sticker->isWebm;
                record.sticker = TdFileRef{sticker->fileId, std::nullopt, nullptr};
                record.thumbnail = sticker->thumbnail;
                record.needsRepainting = sticker->needsRepainting;
                const qint64 id = sticker->customEmojiId;
                m_resolved.insert(id, record);
                // Queued, so that listeners run after this loop and cannot change m_resolved or
                // destroy the centre in the middle of it.
                QMetaObject::invokeMethod(
                    this, [this, id] { emit resolved(id); }, Qt::QueuedConnection);
            }
        } catch (const std::exception &) {
            // A malformed answer ends this chunk; what was stored stays.
        }
    }
}
