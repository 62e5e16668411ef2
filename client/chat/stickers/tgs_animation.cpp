/*
 * Turns a TGS file into drawable frames in two stages. InflatedTgsCache reads and inflates files
 * on the decode pool and shares each result as a future; TgsAnimation parses the inflated JSON
 * through the renderer plugin and draws single frames on the calling thread. The cache's
 * bookkeeping has no lock: the worker does not touch it, and the handler that counts or drops a
 * finished entry runs on the application object's thread, so load() and clear() belong on that
 * thread too.
 */
#include "tgs_animation.h"

#include "components/memory_trimmer.h"
#include "platform/library_plugin.h"
#include "tgs_frame_source.h"

#include "sticker_decode_pool.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QtConcurrent/QtConcurrent>
#include <zlib.h>

std::optional<QByteArray> inflateTgsSticker(const QByteArray &compressed, qsizetype cap)
{
    // A gzip member has at least a 10-byte header and an 8-byte trailer, so fewer than 18 bytes
    // cannot be one.
    if (compressed.size() < 18)
        return std::nullopt;
    z_stream stream{};
    // 16 + MAX_WBITS: gzip only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR, zlib's answer when it can make no progress, ends here too, so cut-short
        // input cannot loop forever.
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        const qsizetype produced = chunk.size() - qsizetype(stream.avail_out);
        // Checked before appending, so the output stays within the cap: 8,380,000 bytes plus a
        // full chunk of 65,536 would pass 8,388,608 and fails.
        if (out.size() + produced > cap) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        out.append(chunk.constData(), produced);
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            // Input ended before the stream did.
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    // Copies to an exact fit, so the spare room left by appending is not kept alive in the cache.
    return QByteArray(out.constData(), out.size());
}

InflatedTgsCache &InflatedTgsCache::shared()
{
    static InflatedTgsCache cache;
    return cache;
}

InflatedTgsCache::InflatedTgsCache()
{
    QObject::connect(&MemoryTrimmer::shared(), &MemoryTrimmer::cachesTrimRequested, &MemoryTrimmer::shared(),
                     [this] { clear(); });
}

void InflatedTgsCache::clear()
{
    // Reads still running go on for callers that hold their future; their handlers find no entry
    // and store nothing.
    m_entries.clear();
    m_order.clear();
    m_sizes.clear();
    m_bytes = 0;
}

void InflatedTgsCache::drop(const QString &key)
{
    m_entries.remove(key);
    m_order.removeOne(key);
    // The size is 0 for an entry still being inflated, since keep() has not counted it yet.
    m_bytes -= m_sizes.take(key);
}

void InflatedTgsCache::forget(const QString &key, int token)
{
    auto it = m_entries.find(key);
    // The token tells apart two reads of one key. If read 4 was evicted and the key loaded again
    // as read 9, a late failure of 4 must not remove the entry of 9.
    if (it == m_entries.end() || it->first != token)
        return;
    drop(key);
}

void InflatedTgsCache::keep(const QString &key, int token, qsizetype size)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->first != token)
        return;
    // Taking off the size already recorded, 0 the first time, avoids counting an entry twice. With
    // 24 MB allowed and 10 + 10 held, a new 6 makes 26, so the oldest 10 goes and 16 remain.
    m_bytes += size - m_sizes.value(key);
    m_sizes.insert(key, size);
    // The oldest go first; the one just inflated stays even when it alone is over.
    while (m_bytes > m_byteCapacity && !m_order.isEmpty() && m_order.first() != key)
        drop(m_order.first());
}

QFuture<std::optional<QByteArray>> InflatedTgsCache::load(const QString &key, const QString &path)
{
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        // A hit moves the key to the newest end. The future may still be running, which is how
        // simultaneous callers share one read.
        m_order.removeOne(key);
        m_order.append(key);
        return it->second;
    }
    ++m_reads;
    const int token = m_nextToken++;
    QFuture<std::optional<QByteArray>> future
        = QtConcurrent::run(&StickerDecodePool::pool(), [path]() -> std::optional<QByteArray> {
              StickerDecodePool::noteDecodeOnCurrentThread();
              QFile file(path);
              // A TGS file is small; anything far larger is not one.
              if (!file.open(QIODevice::ReadOnly) || file.size() > kTgsInflatedCap)
                  return std::nullopt;
              return inflateTgsSticker(file.readAll());
          });
    m_entries.insert(key, {token, future});
    m_order.append(key);
    // Only the count can be limited here; the byte limit waits for keep(), when the inflated size
    // is known.
    while (m_order.size() > kCapacity)
        drop(m_order.first());
    // A failure leaves no entry.
    auto *context = QCoreApplication::instance();
    if (context) {
        future.then(context, [this, key, token](const std::optional<QByteArray> &result) {
            if (!result)
                forget(key, token);
            else
                keep(key, token, result->size());
        });
    }
    return future;
}

TgsAnimation::~TgsAnimation() = default;

namespace {

// Drops image assets that refer to files; embedded ("data:") images stay.
bool stripFileAssets(QJsonObject &root)
{
    if (!root.contains(QLatin1String("assets")))
        return false;
    QJsonArray kept;
    bool changed = false;
    for (const QJsonValue &value : root.value(QLatin1String("assets")).toArray()) {
        const QJsonObject asset = value.toObject();
        // Assets without a "p" entry name no image and are kept.
        if (asset.contains(QLatin1String("p"))
            && !asset.value(QLatin1String("p")).toString().startsWith(QLatin1String("data:"))) {
            changed = true;
            continue;
        }
        kept.append(value);
    }
    if (changed)
        root.insert(QLatin1String("assets"), kept);
    return changed;
}

} // namespace

std::shared_ptr<TgsAnimation> TgsAnimation::parse(const QByteArray &json)
{
    StickerDecodePool::noteDecodeOnCurrentThread();
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    QJsonObject root = document.object();
    // The JSON is written out again only if an asset was removed; otherwise the original bytes go
    // to the player.
    const QByteArray text = stripFileAssets(root) ? QJsonDocument(root).toJson(QJsonDocument::Compact) : json;
    // Looked up once per process, and a failed lookup is remembered as well.
    static const auto open = resolvePluginFunction<TgsOpenFunction>(kTgsPluginName, kTgsOpenSymbol);
    if (!open)
        return nullptr;
    std::unique_ptr<TgsFrameSource> animation(open(text.constData(), size_t(text.size())));
    // Written as a negated comparison so that a NaN frame rate is refused too.
    if (!animation || animation->frameCount() == 0 || !(animation->frameRate() > 0))
        return nullptr;
    std::shared_ptr<TgsAnimation> result(new TgsAnimation());
    result->m_frameRate = animation->frameRate();
    // The limit keeps the cast to int in range.
    result->m_frames = int(std::min<size_t>(animation->frameCount(), 100000));
    result->m_animation = std::move(animation);
    return result;
}

QImage TgsAnimation::render(double progress, QSize size)
{
    StickerDecodePool::noteDecodeOnCurrentThread();
    // Bounds one image to 2048 x 2048 x 4 bytes, which is 16 MB.
    if (!m_animation || size.isEmpty() || size.width() > 2048 || size.height() > 2048)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Rounds to the nearest frame without passing the last. With 180 frames, progress 0.5 gives
    // 89.5 + 0.5 = 90, and 1.0 gives 179.5, cut to 179.
    const size_t frame = size_t(std::clamp(progress, 0.0, 1.0) * double(std::max(0, m_frames - 1)) + 0.5);
    m_animation->render(frame, reinterpret_cast<uint32_t *>(image.bits()), size_t(size.width()), size_t(size.height()),
                        size_t(image.bytesPerLine()));
    return image;
}
