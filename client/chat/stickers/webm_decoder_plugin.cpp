// FFmpeg's side of the WEBM sticker decoder, built as a plugin (see webm_frame_source.h).
#include "webm_frame_source.h"

#include <QtGlobal>
#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

struct Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;
    int stream = -1;
    bool sawFrame = false;

    ~Decoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // 0: a frame; 1: end of stream; -1: failure.
    int decodeOne()
    {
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
                if (avcodec_send_packet(codec, nullptr) < 0)
                    return 1;
                continue;
            }
            if (read < 0)
                return -1;
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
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
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return nullptr;
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.stream < 0)
        return nullptr;
    AVStream *stream = d.format->streams[d.stream];
    const AVCodec *codec = nullptr;
    if (stream->codecpar->codec_id == AV_CODEC_ID_VP9)
        codec = avcodec_find_decoder_by_name("libvpx-vp9");
    else if (stream->codecpar->codec_id == AV_CODEC_ID_VP8)
        codec = avcodec_find_decoder_by_name("libvpx");
    // Video stickers are VP9 (or VP8); no other decoder runs on their bytes.
    if (!codec)
        return nullptr;
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0)
        return nullptr;
    d.codec->thread_count = 1;
    if (avcodec_open2(d.codec, codec, nullptr) < 0)
        return nullptr;
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return nullptr;
    const AVRational rate = av_guess_frame_rate(d.format, stream, nullptr);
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
        avcodec_flush_buffers(d.codec);
        status = d.decodeOne();
    }
    if (status != 0)
        return {};
    d.sawFrame = true;
    AVFrame *f = d.frame;
    if (f->width <= 0 || f->height <= 0)
        return {};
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

extern "C" Q_DECL_EXPORT WebmFrameSource *vesk_open_webm(const QString &path)
{
    return openSource(path).release();
}
