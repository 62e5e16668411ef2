#include "custom_emoji_center.h"

#include "platform/account_switch.h"

#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <exception>

namespace {

constexpr int kBatchDelayMs = 40;
constexpr qsizetype kChunk = 200;

std::optional<TdFileRef> fileRefOf(const std::optional<QJsonObject> &file)
{
    if (!file)
        return std::nullopt;
    if (auto id = TdJson::integer(*file, QLatin1StringView("id")))
        return TdFileRef{*id, std::nullopt, nullptr};
    return std::nullopt;
}

std::optional<TdFileRef> thumbnailOf(const QJsonObject &sticker)
{
    if (auto thumbnail = TdJson::obj(sticker, QLatin1StringView("thumbnail")))
        return fileRefOf(TdJson::obj(*thumbnail, QLatin1StringView("file")));
    return std::nullopt;
}

// Built outside the coroutine: GCC 12 cannot keep brace-initialised literals in its frame.
QJsonObject stickersRequest(const QList<qint64> &ids)
{
    QJsonArray chunk;
    for (qint64 id : ids)
        chunk.append(QString::number(id));
    QJsonObject request;
    request.insert(QStringLiteral("@type"), QStringLiteral("getCustomEmojiStickers"));
    request.insert(QStringLiteral("custom_emoji_ids"), chunk);
    return request;
}

bool truthy(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    return false;
}

} // namespace

CustomEmojiChoice chooseCustomEmojiPlayer(const std::optional<CustomEmojiSticker> &s, double size)
{
    if (!s)
        return {};
    const qint64 file = s->sticker ? s->sticker->id : 0;
    const qint64 thumb = s->thumbnail ? s->thumbnail->id : 0;
    if (s->isTgs && file) {
        if (size >= 28 || !thumb)
            return {CustomEmojiPlayer::Animated, file, thumb};
        return {CustomEmojiPlayer::Still, thumb, 0};
    }
    if (s->isWebm && file)
        return {CustomEmojiPlayer::Video, file, thumb};
    if (file || thumb)
        return {CustomEmojiPlayer::Still, file ? file : thumb, 0};
    return {};
}

CustomEmojiCenter &CustomEmojiCenter::shared()
{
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

QCoro::Task<QJsonObject> CustomEmojiCenter::send(QJsonObject request)
{
    if (m_query)
        co_return co_await m_query(std::move(request));
    co_return co_await TdClient::shared().query(std::move(request));
}

QCoro::Task<> CustomEmojiCenter::flush()
{
    const int generation = m_generation;
    m_flushScheduled = false;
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
            const QJsonValue list = answer.value(QLatin1StringView("stickers"));
            for (const QJsonValue &item : list.toArray()) {
                if (!item.isObject())
                    continue;
                const QJsonObject sticker = item.toObject();
                const auto fullType = TdJson::obj(sticker, QLatin1StringView("full_type"));
                if (!fullType)
                    continue;
                const auto id = TdJson::integer(*fullType, QLatin1StringView("custom_emoji_id"));
                if (!id)
                    continue;
                const QString format = TdJson::typeOf(sticker, QLatin1StringView("format"));
                CustomEmojiSticker record;
                record.isTgs = format == u"stickerFormatTgs";
                record.isWebm = format == u"stickerFormatWebm";
                record.sticker = fileRefOf(TdJson::obj(sticker, QLatin1StringView("sticker")));
                record.thumbnail = thumbnailOf(sticker);
                record.needsRepainting = truthy(fullType->value(QLatin1StringView("needs_repainting")));
                m_resolved.insert(*id, record);
                QMetaObject::invokeMethod(
                    this, [this, id = *id] { emit resolved(id); }, Qt::QueuedConnection);
            }
        } catch (const std::exception &) {
            // A malformed answer ends this chunk; what was stored stays.
        }
    }
}

QList<StickerItem> parseStickers(const std::optional<QList<QJsonObject>> &stickers)
{
    QList<StickerItem> items;
    if (!stickers)
        return items;
    for (const QJsonObject &element : *stickers) {
        const auto file = TdJson::obj(element, QLatin1StringView("sticker"));
        if (!file)
            continue;
        const auto fileId = TdJson::integer(*file, QLatin1StringView("id"));
        if (!fileId)
            continue;
        StickerItem item;
        item.fileId = *fileId;
        const auto format = TdJson::obj(element, QLatin1StringView("format"));
        const QString type = format ? TdJson::type(*format).value_or(QString()) : QString();
        item.isTgs = type == u"stickerFormatTgs";
        item.isWebm = type == u"stickerFormatWebm";
        item.thumbnail = thumbnailOf(element);
        if (auto remote = TdJson::obj(*file, QLatin1StringView("remote")))
            item.remoteId = TdJson::str(*remote, QLatin1StringView("id"));
        if (!item.thumbnail && !item.isTgs && !item.isWebm)
            item.thumbnail = TdFileRef{item.fileId, std::nullopt, nullptr};
        item.width = TdJson::integer(element, QLatin1StringView("width")).value_or(512);
        item.height = TdJson::integer(element, QLatin1StringView("height")).value_or(512);
        item.emoji = TdJson::str(element, QLatin1StringView("emoji")).value_or(QString());
        if (auto fullType = TdJson::obj(element, QLatin1StringView("full_type")))
            item.customEmojiId = TdJson::integer(*fullType, QLatin1StringView("custom_emoji_id")).value_or(0);
        items.append(item);
    }
    return items;
}
