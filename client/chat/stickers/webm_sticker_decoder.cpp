#include "webm_sticker_decoder.h"

#include "sticker_decode_pool.h"
#include "webm_frame_source.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcWebmDecoder, "vesk.stickers.webm")

struct WebmStickerDecoder::Impl {
    std::unique_ptr<WebmFrameSource> source;
};

namespace {

// The plugin sits beside this library; it is loaded once, on the first video sticker.
WebmOpenFunction openFunction()
{
    static const WebmOpenFunction function = []() -> WebmOpenFunction {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&openFunction), &info) == 0 || !info.dli_fname) {
            qCWarning(lcWebmDecoder) << "cannot tell where the sticker library is; video stickers stay still";
            return nullptr;
        }
        const QString dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        auto *library = new QLibrary(QDir(dir).filePath(QString::fromLatin1(kWebmPluginName)));
        auto function = reinterpret_cast<WebmOpenFunction>(library->resolve(kWebmOpenSymbol));
        if (!function)
            qCWarning(lcWebmDecoder).noquote() << "video sticker decoder not loaded:" << library->errorString();
        // Kept loaded for the whole process: decoders made by it may live until exit.
        return function;
    }();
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
