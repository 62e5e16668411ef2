#include "voice_note_encoder.h"

#include "opus_file_writer.h"
#include "platform/library_plugin.h"

#include <algorithm>
#include <cstdlib>

VoiceNoteEncoder::VoiceNoteEncoder() = default;
VoiceNoteEncoder::~VoiceNoteEncoder() = default;

std::optional<QString> VoiceNoteEncoder::open(const QString &path)
{
    m_writer.reset();
    m_peaks.clear();
    m_peak = 0;
    m_peakSamples = 0;
    static const auto openWriter
        = resolvePluginFunction<OpusWriterOpenFunction>(kOpusWriterPluginName, kOpusWriterOpenSymbol);
    if (!openWriter)
        return QStringLiteral("no Opus encoder");
    QString error;
    m_writer.reset(openWriter(path, kSampleRate, kBitRate, &error));
    if (!m_writer)
        return error.isEmpty() ? QStringLiteral("cannot make the voice note") : error;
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
    return m_writer->write(pcm);
}

std::optional<QString> VoiceNoteEncoder::finish()
{
    if (!isOpen())
        return QStringLiteral("not recording");
    std::optional<QString> failure = m_writer->finish();
    m_writer.reset();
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
