// FFmpeg's side of the voice note encoder, built as a plugin (see opus_file_writer.h).
#include "opus_file_writer.h"

#include <QFile>
#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cstring>
#include <memory>

namespace {

// Falls back on FFmpeg's generic text when the code is not one it knows.
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Holds the muxer, the encoder and one reused frame and packet for a single file. write gathers
// PCM and cuts it into encoder frames, encode moves the resulting packets into the file, and
// finish pads, drains and writes the trailer. A non-null m_format is what counts as open, so after
// finish both write and finish answer "not recording".
class FfmpegOpusWriter final : public OpusFileWriter {
public:
    ~FfmpegOpusWriter() override { close(); }
    std::optional<QString> open(const QString &path, int sampleRate, int bitRate);
    std::optional<QString> write(const QByteArray &pcm) override;
    std::optional<QString> finish() override;

private:
    std::optional<QString> encode(AVFrame *frame);
    void close();
    bool isOpen() const { return m_format != nullptr; }

    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    // PCM bytes not encoded yet; less than one frame after a write that succeeded.
    QByteArray m_pending;
    // The next frame's start, counted in samples.
    qint64 m_pts = 0;
};

// Also works on a half-opened writer, as the free functions accept null. The file is closed before
// the context that holds its handle is freed. The stream belongs to that context, so its pointer
// is only cleared.
void FfmpegOpusWriter::close()
{
    if (m_format && m_format->pb)
        avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    m_format = nullptr;
    m_stream = nullptr;
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_pending.clear();
    m_pts = 0;
}

std::optional<QString> FfmpegOpusWriter::open(const QString &path, int sampleRate, int bitRate)
{
    close();
    const AVCodec *codec = avcodec_find_encoder_by_name("libopus");
    if (!codec)
        return QStringLiteral("no Opus encoder");
    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&m_format, nullptr, "ogg", file.constData());
    if (rc < 0 || !m_format)
        return QStringLiteral("cannot make an OGG file: ") + avError(rc);
    m_codec = avcodec_alloc_context3(codec);
    m_codec->sample_rate = sampleRate;
    m_codec->sample_fmt = AV_SAMPLE_FMT_S16;
    m_codec->bit_rate = bitRate;
    av_channel_layout_default(&m_codec->ch_layout, 1);
    // One tick is one sample: at 48000 Hz a frame of 960 samples advances the time by 960 ticks,
    // or 20 ms.
    m_codec->time_base = AVRational{1, sampleRate};
    av_opt_set(m_codec->priv_data, "application", "voip", 0);
    // Such a container wants the codec's header data beside the stream rather than in its packets.
    // The encoder reads this flag when it opens, so it is set before that.
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(m_codec, codec, nullptr)) < 0) {
        close();
        return QStringLiteral("cannot open the Opus encoder: ") + avError(rc);
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    m_stream->time_base = m_codec->time_base;
    // Done after the encoder has opened, because its header data for the muxer exists only from
    // then on.
    avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if ((rc = avio_open(&m_format->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) {
        close();
        return QStringLiteral("cannot write the file: ") + avError(rc);
    }
    if ((rc = avformat_write_header(m_format, nullptr)) < 0) {
        close();
        return QStringLiteral("cannot write the header: ") + avError(rc);
    }
    m_frame = av_frame_alloc();
    m_frame->format = AV_SAMPLE_FMT_S16;
    m_frame->sample_rate = sampleRate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    // The encoder's frame size is known once it is open; 960 stands in when it names none.
    m_frame->nb_samples = m_codec->frame_size > 0 ? m_codec->frame_size : 960;
    av_frame_get_buffer(m_frame, 0);
    m_packet = av_packet_alloc();
    return std::nullopt;
}

std::optional<QString> FfmpegOpusWriter::encode(AVFrame *frame)
{
    // A null frame, sent by finish, says that no more input comes and makes the encoder give out
    // what it still holds.
    int rc = avcodec_send_frame(m_codec, frame);
    if (rc < 0)
        return QStringLiteral("encoding failed: ") + avError(rc);
    // One frame may yield no packet or several, so packets are taken until the encoder has none
    // ready.
    while ((rc = avcodec_receive_packet(m_codec, m_packet)) == 0) {
        // Writing the header may have changed the stream's time base from the one set in open.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // Takes over the packet's data and leaves the packet blank, ready for the next round.
        rc = av_interleaved_write_frame(m_format, m_packet);
        if (rc < 0)
            return QStringLiteral("writing failed: ") + avError(rc);
    }
    // EAGAIN means that the encoder wants more input, EOF that it is drained; both are normal ends
    // of the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return QStringLiteral("encoding failed: ") + avError(rc);
    return std::nullopt;
}

std::optional<QString> FfmpegOpusWriter::write(const QByteArray &pcm)
{
    if (!isOpen())
        return QStringLiteral("not recording");
    m_pending += pcm;
    // Two bytes a sample, so 960 samples take 1920 bytes. With 5000 bytes waiting, two frames use
    // 3840 and 1160 stay for the next call.
    const qsizetype frameBytes = qsizetype(m_frame->nb_samples) * 2;
    qsizetype used = 0;
    while (m_pending.size() - used >= frameBytes) {
        // The encoder may still refer to the last frame's buffer; the frame then gets a new one
        // instead of overwriting those samples.
        if (av_frame_make_writable(m_frame) < 0)
            return QStringLiteral("no frame buffer");
        std::memcpy(m_frame->data[0], m_pending.constData() + used, size_t(frameBytes));
        m_frame->pts = m_pts;
        m_pts += m_frame->nb_samples;
        used += frameBytes;
        if (auto failure = encode(m_frame))
            return failure;
    }
    // Removed once after the loop, so the remaining bytes are not shifted for each frame.
    m_pending.remove(0, used);
    return std::nullopt;
}

std::optional<QString> FfmpegOpusWriter::finish()
{
    if (!isOpen())
        return QStringLiteral("not recording");
    // The last partial frame goes out padded with silence.
    std::optional<QString> failure;
    if (!m_pending.isEmpty()) {
        const qsizetype frameBytes = qsizetype(m_frame->nb_samples) * 2;
        // With 1160 bytes waiting and frames of 1920, 760 zero bytes are added; the empty write
        // then encodes exactly this frame.
        m_pending.append(QByteArray(frameBytes - m_pending.size(), '\0'));
        failure = write({});
    }
    // The encoder is drained before the trailer, as no packet may follow it.
    if (!failure)
        failure = encode(nullptr);
    if (!failure) {
        const int rc = av_write_trailer(m_format);
        if (rc < 0)
            failure = QStringLiteral("cannot finish the file: ") + avError(rc);
    }
    close();
    return failure;
}

} // namespace

// The caller owns the writer it gets. When open fails, the unique_ptr destroys the writer and null
// is returned. C linkage keeps the exported name equal to kOpusWriterOpenSymbol.
extern "C" Q_DECL_EXPORT OpusFileWriter *vesk_open_opus_writer(const QString &path, int sampleRate, int bitRate,
                                                               QString *error)
{
    auto writer = std::make_unique<FfmpegOpusWriter>();
    if (std::optional<QString> failure = writer->open(path, sampleRate, bitRate)) {
        if (error)
            *error = *failure;
        return nullptr;
    }
    return writer.release();
}
