/*
 * Fronts the plugin's WebmFrameSource, so that the decoder is reached only through a function
 * looked up by name. open resolves that function, asks it for a source and returns null if either
 * is missing. nextFrame and videoSize then go to the source, which the decoder owns.
 */
#include "webm_sticker_decoder.h"

#include "sticker_decode_pool.h"
#include "webm_frame_source.h"

#include "platform/library_plugin.h"

struct WebmStickerDecoder::Impl {
    std::unique_ptr<WebmFrameSource> source;
};

namespace {

WebmOpenFunction openFunction()
{
    // Resolved on the first call and kept, even when null, so a failed lookup is not repeated.
    static const auto function = resolvePluginFunction<WebmOpenFunction>(kWebmPluginName, kWebmOpenSymbol);
    return function;
}

} // namespace

WebmStickerDecoder::WebmStickerDecoder() : d(std::make_unique<Impl>()) {}
WebmStickerDecoder::~WebmStickerDecoder() = default;

std::unique_ptr<WebmStickerDecoder> WebmStickerDecoder::open(const QString &path)
{
    StickerDecodePool::noteDecodeOnCurrentThread();
    const WebmOpenFunction function = openFunction();
    if (!function)
        return nullptr;
    std::unique_ptr<WebmFrameSource> source(function(path));
    if (!source)
        return nullptr;
    std::unique_ptr<WebmStickerDecoder> decoder(new WebmStickerDecoder());
    decoder->m_frameInterval = source->frameInterval();
    decoder->d->source = std::move(source);
    return decoder;
}

QSize WebmStickerDecoder::videoSize() const { return d->source ? d->source->videoSize() : QSize(); }

QImage WebmStickerDecoder::nextFrame(QSize size)
{
    StickerDecodePool::noteDecodeOnCurrentThread();
    return d->source ? d->source->nextFrame(size) : QImage();
}
