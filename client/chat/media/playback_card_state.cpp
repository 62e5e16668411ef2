/*
 * Derives what a playback card displays from its own inputs and from a player that may be busy
 * with another file. Live values count only while the player holds the card's file; otherwise the
 * position is 0 and the length is the record's. The setters announce changed inputs, and the
 * player's own signal is passed on as changed. The bars are computed when the waveform or the bar
 * count changes, not on each read.
 */
#include "playback_card_state.h"

#include <algorithm>

PlaybackCardState::PlaybackCardState(QObject *parent) : QObject(parent) {}

void PlaybackCardState::setPlayer(VoicePlayer *player)
{
    if (player == m_player)
        return;
    // The former player must stop driving this card before the new connection replaces the stored
    // one.
    disconnect(m_playerConnection);
    m_player = player;
    if (player)
        m_playerConnection = connect(player, &VoicePlayer::changed, this, &PlaybackCardState::changed);
    emit inputChanged();
    emit changed();
}

void PlaybackCardState::setFileId(qint64 id)
{
    if (id == m_fileId)
        return;
    m_fileId = id;
    emit inputChanged();
    emit changed();
}

void PlaybackCardState::setLengthSeconds(qint64 seconds)
{
    if (seconds == m_lengthSeconds)
        return;
    m_lengthSeconds = std::max<qint64>(0, seconds);
    emit inputChanged();
    emit changed();
}

void PlaybackCardState::setWaveform(const QByteArray &packed)
{
    if (packed == m_waveform)
        return;
    m_waveform = packed;
    rebuildBars();
    emit inputChanged();
}

void PlaybackCardState::setBarCount(int count)
{
    // Clamped before the comparison, so asking for 500 when 400 is set changes nothing.
    count = std::clamp(count, 1, 400);
    if (count == m_barCount)
        return;
    m_barCount = count;
    rebuildBars();
    emit inputChanged();
}

void PlaybackCardState::rebuildBars() { m_bars = resample(decodeWaveform(m_waveform), m_barCount); }

bool PlaybackCardState::isCurrent() const
{
    // The player reports 0 when it holds no file, so a card without a file must not match it.
    return m_player && m_fileId != 0 && m_player->currentFileIdOrZero() == m_fileId;
}

qint64 PlaybackCardState::lengthMs() const
{
    if (isCurrent() && m_player->durationMs() >= 1)
        return m_player->durationMs();
    return m_lengthSeconds * 1000;
}

double PlaybackCardState::fraction() const
{
    const qint64 length = lengthMs();
    // Avoids dividing by zero while no length is known.
    if (length < 1)
        return 0;
    return std::clamp(double(positionMs()) / double(length), 0.0, 1.0);
}

QString PlaybackCardState::voiceTimeText() const
{
    const qint64 position = positionMs();
    if (isPlaying() || position > 0)
        return durationString(position / 1000);
    return durationString(m_lengthSeconds);
}

QString PlaybackCardState::musicTimeText() const
{
    const qint64 length = lengthMs();
    const QString total = length < 1000 ? QStringLiteral("--:--") : durationString(length / 1000);
    return durationString(positionMs() / 1000) + u'/' + total;
}

void PlaybackCardState::toggle()
{
    if (m_player && m_fileId != 0)
        m_player->toggle(m_fileId);
}

void PlaybackCardState::seek(double fraction)
{
    if (m_player && m_fileId != 0)
        m_player->seek(m_lengthSeconds, fraction);
}

QString PlaybackCardState::durationString(qint64 seconds)
{
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QList<int> PlaybackCardState::decodeWaveform(const QByteArray &packed)
{
    QList<int> values;
    const qint64 bits = qint64(packed.size()) * 8;
    values.reserve(int(bits / 5));
    for (qint64 start = 0; start + 5 <= bits; start += 5) {
        // A value can straddle two bytes: the one at bit 5 takes three bits from byte 0 and two
        // from byte 1. Two bytes hold 16 bits and give three values, the last bit being dropped.
        const qint64 byte = start / 8;
        const int shift = int(start % 8);
        int word = quint8(packed[byte]);
        if (byte + 1 < packed.size())
            word |= int(quint8(packed[byte + 1])) << 8;
        values << ((word >> shift) & 31);
    }
    return values;
}

QList<int> PlaybackCardState::resample(const QList<int> &values, int count)
{
    QList<int> out;
    if (values.isEmpty() || count < 1)
        return out;
    out.reserve(count);
    const qsizetype n = values.size();
    for (int i = 0; i < count; ++i) {
        // Three values in two bars split into value 0 and values 1 to 2.
        qsizetype from = qsizetype(qint64(i) * n / count);
        qsizetype to = qsizetype(qint64(i + 1) * n / count);
        // With more bars than values a share can be empty, so it is widened to one value: two
        // values in four bars give 0, 0, 1, 1.
        to = std::max(to, from + 1);
        int peak = 0;
        for (qsizetype j = from; j < to && j < n; ++j)
            peak = std::max(peak, values[j]);
        out << peak;
    }
    return out;
}

QString PlaybackCardState::trimmedText(const QString &text) { return text.trimmed(); }
