#include "voice_note_encoder.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
} // namespace

VoiceNoteEncoder::~VoiceNoteEncoder() { close(); }

void VoiceNoteEncoder::close()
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

std::optional<QString> VoiceNoteEncoder::open(const QString &path)
{
    close();
    m_peaks.clear();
    m_peak = 0;
    m_peakSamples = 0;
    const AVCodec *codec = avcodec_find_encoder_by_name("libopus");
    if (!codec)
        return QStringLiteral("no Opus encoder");
    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&m_format, nullptr, "ogg", file.constData());
    if (rc < 0 || !m_format)
        return QStringLiteral("cannot make an OGG file: ") + avError(rc);
    m_codec = avcodec_alloc_context3(codec);
    m_codec->sample_rate = kSampleRate;
    m_codec->sample_fmt = AV_SAMPLE_FMT_S16;
    m_codec->bit_rate = kBitRate;
    av_channel_layout_default(&m_codec->ch_layout, 1);
    m_codec->time_base = AVRational{1, kSampleRate};
    av_opt_set(m_codec->priv_data, "application", "voip", 0);
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(m_codec, codec, nullptr)) < 0) {
        close();
        return QStringLiteral("cannot open the Opus encoder: ") + avError(rc);
    }
    m_stream = avformat_new_stream(m_format, nullptr);
    m_stream->time_base = m_codec->time_base;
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
    m_frame->sample_rate = kSampleRate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    m_frame->nb_samples = m_codec->frame_size > 0 ? m_codec->frame_size : 960;
    av_frame_get_buffer(m_frame, 0);
    m_packet = av_packet_alloc();
    return std::nullopt;
}

std::optional<QString> VoiceNoteEncoder::encode(AVFrame *frame)
{
    int rc = avcodec_send_frame(m_codec, frame);
    if (rc < 0)
        return QStringLiteral("encoding failed: ") + avError(rc);
    while ((rc = avcodec_receive_packet(m_codec, m_packet)) == 0) {
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        rc = av_interleaved_write_frame(m_format, m_packet);
        if (rc < 0)
            return QStringLiteral("writing failed: ") + avError(rc);
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        return QStringLiteral("encoding failed: ") + avError(rc);
    return std::nullopt;
}

std::optional<QString> VoiceNoteEncoder::write(const QByteArray &pcm)
{
    if (!isOpen())
        return QStringLiteral("not recording");
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const int sample = qint16(quint8(pcm[i]) | (quint8(pcm[i + 1]) << 8));
        m_peak = std::max(m_peak, std::abs(sample));
        if (++m_peakSamples == kSampleRate / 50) {
            m_peaks << m_peak;
            m_peak = 0;
            m_peakSamples = 0;
        }
    }
    m_pending += pcm;
    const qsizetype frameBytes = qsizetype(m_frame->nb_samples) * 2;
    qsizetype used = 0;
    while (m_pending.size() - used >= frameBytes) {
        if (av_frame_make_writable(m_frame) < 0)
            return QStringLiteral("no frame buffer");
        std::memcpy(m_frame->data[0], m_pending.constData() + used, size_t(frameBytes));
        m_frame->pts = m_pts;
        m_pts += m_frame->nb_samples;
        used += frameBytes;
        if (auto failure = encode(m_frame))
            return failure;
    }
    m_pending.remove(0, used);
    return std::nullopt;
}

std::optional<QString> VoiceNoteEncoder::finish()
{
    if (!isOpen())
        return QStringLiteral("not recording");
    // The last partial frame goes out padded with silence.
    std::optional<QString> failure;
    if (!m_pending.isEmpty()) {
        const qsizetype frameBytes = qsizetype(m_frame->nb_samples) * 2;
        m_pending.append(QByteArray(frameBytes - m_pending.size(), '\0'));
        failure = write({});
    }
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

QByteArray VoiceNoteEncoder::packFiveBit(const QList<int> &values)
{
    QByteArray out((values.size() * 5 + 7) / 8, '\0');
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int value = std::clamp(values.at(i), 0, 31);
        for (int bit = 0; bit < 5; ++bit) {
            if (value & (1 << bit)) {
                const qsizetype at = i * 5 + bit;
                out[at / 8] = char(quint8(out[at / 8]) | (1 << (at % 8)));
            }
        }
    }
    return out;
}

QByteArray VoiceNoteEncoder::waveform() const
{
    QList<int> peaks = m_peaks;
    if (m_peakSamples > 0)
        peaks << m_peak;
    if (peaks.isEmpty())
        return {};
    constexpr int kValues = 100;
    QList<int> values;
    const int loudest = std::max(1, *std::max_element(peaks.cbegin(), peaks.cend()));
    for (int i = 0; i < kValues; ++i) {
        // Each value is the peak of its share of the recording, scaled to the loudest part.
        const qsizetype from = i * peaks.size() / kValues;
        const qsizetype to = std::max(from + 1, (i + 1) * peaks.size() / kValues);
        int peak = 0;
        for (qsizetype j = from; j < to && j < peaks.size(); ++j)
            peak = std::max(peak, peaks.at(j));
        values << peak * 31 / loudest;
    }
    return packFiveBit(values);
}
