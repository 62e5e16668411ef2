// Video stickers: a small WEBM file through the decoder plugin. A video that opens is no
// larger than a sticker may be, shows each frame for a sane time and gives frames that fit
// the size asked for; a few frames per input keep the work bounded. The bytes are also read
// as a VP8 and a VP9 packet, whose declared sizes the decoder checks before it allocates.
#include "chat/stickers/vpx_frame_size.h"
#include "chat/stickers/webm_frame_source.h"
#include "chat/stickers/webm_sticker_decoder.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Inputs past this are not sticker-sized; the decoder's work grows with them.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr int kFramesPerInput = 4;

void checkDeclared(VpxFrameSize::Codec codec, const std::uint8_t *data, std::size_t size)
{
    const std::optional<QSize> declared = VpxFrameSize::largestDeclared(codec, data, size);
    if (declared && !declared->isEmpty() && (declared->width() < 1 || declared->height() < 1))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    checkDeclared(VpxFrameSize::Codec::Vp8, data, size);
    checkDeclared(VpxFrameSize::Codec::Vp9, data, size);

    // The decoder opens a path: the bytes go to a file in memory.
    static const int fd = memfd_create("fuzz-webm", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        __builtin_trap();
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const std::unique_ptr<WebmStickerDecoder> decoder = WebmStickerDecoder::open(path);
    if (!decoder)
        return 0;
    const QSize video = decoder->videoSize();
    if (video.width() > kWebmMaxSide || video.height() > kWebmMaxSide)
        __builtin_trap();
    if (!(decoder->frameInterval() >= 1.0 / 60 && decoder->frameInterval() <= 1.0))
        __builtin_trap();
    const QSize box(40, 30);
    for (int i = 0; i < kFramesPerInput; ++i) {
        const QImage frame = decoder->nextFrame(box);
        if (frame.isNull())
            break;
        if (frame.width() > box.width() || frame.height() > box.height()
            || frame.format() != QImage::Format_ARGB32_Premultiplied)
            __builtin_trap();
    }
    if (!decoder->nextFrame(QSize(4096, 8)).isNull())
        __builtin_trap();
    return 0;
}
