// Animated stickers: gzip inflation under its cap, and the animation JSON through the
// rlottie plugin. A TGS file (gzip) is inflated and played; anything else is taken as the
// animation JSON, which inflates back to itself from its gzip. An animation that opens has
// a frame rate, at most the frames the player allows, and draws frames of the size asked
// for, at most a few small ones per input so that the work stays bounded.
#include "chat/stickers/tgs_animation.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace {

constexpr qsizetype kCap = 256 * 1024;
constexpr int kMaxFrames = 100000;

QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        __builtin_trap();
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

void play(const QByteArray &json)
{
    const std::shared_ptr<TgsAnimation> animation = TgsAnimation::parse(json);
    if (!animation)
        return;
    if (!(animation->frameRate() > 0) || animation->frameCount() < 1 || animation->frameCount() > kMaxFrames)
        __builtin_trap();
    for (const double progress : {0.0, 0.5, 1.0}) {
        const QImage frame = animation->render(progress, QSize(24, 16));
        if (frame.isNull() || frame.size() != QSize(24, 16))
            __builtin_trap();
    }
    if (!animation->render(0, QSize(4096, 4)).isNull() || !animation->render(0, QSize()).isNull())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("\x1f\x8b")) {
        const std::optional<QByteArray> inflated = inflateTgsSticker(bytes, kCap);
        if (inflated && inflated->size() > kCap)
            __builtin_trap();
        if (inflated)
            play(*inflated);
        return 0;
    }
    const std::optional<QByteArray> back = inflateTgsSticker(gzip(bytes), kCap);
    if (bytes.size() <= kCap && back != bytes)
        __builtin_trap();
    play(bytes);
    return 0;
}
