// FFmpeg's side of the WEBM sticker decoder, built as a plugin (see webm_frame_source.h).
#include "vpx_frame_size.h"
#include "webm_frame_source.h"

#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Tests only the upper limit, so zero and negative sides pass. That lets through a packet whose
// frames declare no size, and it is why nextFrame tests for positive sides itself.
bool withinBounds(int width, int height) { return width <= kWebmMaxSide && height <= kWebmMaxSide; }

// Owns the FFmpeg objects of one open file. The free functions in the destructor accept null, so
// openSource can return at any step and whatever was made so far is released.
struct Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;
    int stream = -1;
    VpxFrameSize::Codec bitstream = VpxFrameSize::Codec::Vp9;
    // Set once nextFrame has had a frame; without it the end of the stream gives a null image
    // instead of another pass over the file.
    bool sawFrame = false;

    ~Decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Whether the frames of the packet, and of its alpha plane, declare no size past the
    // bound: the decoder allocates for a declared size before it decodes anything.
    bool packetWithinBounds() const
    {
        const auto fits = [this](const uint8_t *data, size_t size) {
            const std::optional<QSize> declared = VpxFrameSize::largestDeclared(bitstream, data, size);
            return declared && withinBounds(declared->width(), declared->height());
        };
        if (!fits(packet->data, size_t(packet->size)))
            return false;
        size_t extraSize = 0;
        // Matroska carries the alpha plane beside the main frame, as side data. A packet without
        // it, or with nothing after the id, rests on the first check alone; 108 bytes leave 100 to
        // parse.
        const uint8_t *extra = av_packet_get_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL, &extraSize);
        // Eight bytes of block-addition id, then the alpha plane's own frame.
        return !extra || extraSize <= 8 || fits(extra + 8, extraSize - 8);
    }

    // 0: a frame; 1: end of stream; -1: failure.
    int decodeOne()
    {
        // Takes frames out of the decoder before feeding it, and reads a packet only when the
        // decoder asks for input with EAGAIN. Packets of other streams are dropped and the loop
        // goes on.
        for (;;) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0)
                return 0;
            if (got == AVERROR_EOF)
                return 1;
            if (got != AVERROR(EAGAIN))
                return -1;
            const int read = av_read_frame(format, packet);
            if (read == AVERROR_EOF) {
                // A null packet starts draining: the following rounds hand out the frames still
                // held back, then AVERROR_EOF ends the loop.
                if (avcodec_send_packet(codec, nullptr) < 0)
                    return 1;
                continue;
            }
            if (read < 0)
                return -1;
            if (packet->stream_index == stream) {
                if (!packetWithinBounds()) {
                    av_packet_unref(packet);
                    return -1;
                }
                avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
        }
    }
};

class FfmpegWebmSource final : public WebmFrameSource {
public:
    Decoder d;
    double interval = 1.0 / 30;

    QImage nextFrame(QSize size) override;
    double frameInterval() const override { return interval; }
    QSize videoSize() const override { return d.codec ? QSize(d.codec->width, d.codec->height) : QSize(); }
};

std::unique_ptr<FfmpegWebmSource> openSource(const QString &path)
{
    auto source = std::make_unique<FfmpegWebmSource>();
    Decoder &d = source->d;
    av_log_set_level(AV_LOG_QUIET);
    const QByteArray file = path.toLocal8Bit();
    // Only the WebM container from a plain file: the file's bytes never pick another demuxer
    // (playlists and concatenation lists would open further paths or addresses).
    const AVInputFormat *webm = av_find_input_format("matroska");
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&d.format, file.constData(), webm, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr;
    // The sizes the container declares, checked before the stream probe decodes a frame; the
    // probe's decoders are held to the bound as well.
    const int64_t maxPixels = int64_t(kWebmMaxSide) * kWebmMaxSide;
    std::vector<AVDictionary *> probeOptions(d.format->nb_streams, nullptr);
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        const AVCodecParameters *parameters = d.format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !withinBounds(parameters->width, parameters->height))
            return nullptr;
        av_dict_set_int(&probeOptions[i], "max_pixels", maxPixels, 0);
        av_dict_set(&probeOptions[i], "threads", "1", 0);
    }
    const int probed = avformat_find_stream_info(d.format, probeOptions.data());
    for (AVDictionary *&options : probeOptions)
        av_dict_free(&options);
    if (probed < 0)
        return nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.stream < 0)
        return nullptr;
    AVStream *stream = d.format->streams[d.stream];
    // Probing can update these sizes from the frames it decoded, so the check before it does not
    // cover them.
    if (!withinBounds(stream->codecpar->width, stream->codecpar->height))
        return nullptr;
    const AVCodec *codec = nullptr;
    if (stream->codecpar->codec_id == AV_CODEC_ID_VP9) {
        // Named outright, because a lookup by codec id could pick FFmpeg's own VP9 decoder, which
        // drops alpha. The bitstream is set along with it, so that packetWithinBounds reads
        // headers in the matching format.
        codec = avcodec_find_decoder_by_name("libvpx-vp9");
        d.bitstream = VpxFrameSize::Codec::Vp9;
    } else if (stream->codecpar->codec_id == AV_CODEC_ID_VP8) {
        codec = avcodec_find_decoder_by_name("libvpx");
        d.bitstream = VpxFrameSize::Codec::Vp8;
    }
    // Video stickers are VP9 (or VP8); no other decoder runs on their bytes.
    if (!codec)
        return nullptr;
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0)
        return nullptr;
    d.codec->thread_count = 1;
    // Limits the area, 1024 * 1024 = 1048576 pixels. A 2048 by 512 frame has just that area, so
    // the checks of each side are still needed. Like the thread count, it has to be set before
    // avcodec_open2.
    d.codec->max_pixels = maxPixels;
    if (avcodec_open2(d.codec, codec, nullptr) < 0)
        return nullptr;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return nullptr;
    const AVRational rate = av_guess_frame_rate(d.format, stream, nullptr);
    // The interval is the inverse of the rate: 25/1 gives 0.04 seconds, 120/1 is held at 1/60 and
    // 1/2 at one second. An unknown rate leaves the default of 1/30.
    if (rate.num > 0 && rate.den > 0)
        source->interval = std::clamp(double(rate.den) / double(rate.num), 1.0 / 60, 1.0);
    return source;
}

QImage FfmpegWebmSource::nextFrame(QSize size)
{
    if (size.isEmpty() || size.width() > 2048 || size.height() > 2048)
        return {};
    int status = d.decodeOne();
    if (status == 1) {
        if (!d.sawFrame)
            return {};
        // Loop: back to the start.
        av_seek_frame(d.format, d.stream, 0, AVSEEK_FLAG_BACKWARD);
        // After the drain the decoder accepts no more packets until it is flushed.
        avcodec_flush_buffers(d.codec);
        status = d.decodeOne();
    }
    if (status != 0)
        return {};
    d.sawFrame = true;
    AVFrame *f = d.frame;
    if (f->width <= 0 || f->height <= 0 || !withinBounds(f->width, f->height)) {
        av_frame_unref(f);
        return {};
    }
    // A 512 by 256 frame asked for at 100 by 100 becomes 100 by 50. A 1000 by 1 frame would come
    // out 100 by 0, so each side is raised to at least 1.
    const QSize target = QSize(f->width, f->height).scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    d.scaler = sws_getCachedContext(d.scaler, f->width, f->height, AVPixelFormat(f->format), target.width(),
                                    target.height(), AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler)
        return {};
    QImage image(target, QImage::Format_RGBA8888);
    uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, strides);
    av_frame_unref(f);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The caller takes ownership of the pointer. The name must stay equal to kWebmOpenSymbol, by which
// it is looked up, and C linkage keeps it unmangled.
extern "C" Q_DECL_EXPORT WebmFrameSource *vesk_open_webm(const QString &path) { return openSource(path).release(); }
