#pragma once

#include "voice_player.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// What a voice or music card shows of its bubble's player: whether the card's file is the
// player's, playing and loading, the played fraction, the time labels and the waveform.
class PlaybackCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The bubble's player.
    Q_PROPERTY(VoicePlayer *player READ player WRITE setPlayer NOTIFY inputChanged)
    // The card's TDLib file; 0 when the record has none.
    Q_PROPERTY(qint64 fileId READ fileId WRITE setFileId NOTIFY inputChanged)
    // The record's length in whole seconds.
    Q_PROPERTY(qint64 lengthSeconds READ lengthSeconds WRITE setLengthSeconds NOTIFY inputChanged)
    // TDLib's packed 5-bit waveform of a voice note.
    Q_PROPERTY(QByteArray waveform READ waveform WRITE setWaveform NOTIFY inputChanged)
    // How many bars the track draws.
    Q_PROPERTY(int barCount READ barCount WRITE setBarCount NOTIFY inputChanged)
    // The player holds this card's file.
    Q_PROPERTY(bool current READ isCurrent NOTIFY changed)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    Q_PROPERTY(bool loading READ isLoading NOTIFY changed)
    // Played part, 0..1.
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    // Voice card: the position while playing or moved, else the record's length ("0:07").
    Q_PROPERTY(QString voiceTimeText READ voiceTimeText NOTIFY changed)
    // Music card: "0:05/1:20", or "0:05/--:--" below a second of length.
    Q_PROPERTY(QString musicTimeText READ musicTimeText NOTIFY changed)
    // Bar heights 0..31, barCount of them; empty without a waveform.
    Q_PROPERTY(QList<int> bars READ bars NOTIFY inputChanged)

public:
    explicit PlaybackCardState(QObject *parent = nullptr);

    VoicePlayer *player() const { return m_player; }
    void setPlayer(VoicePlayer *player);
    qint64 fileId() const { return m_fileId; }
    void setFileId(qint64 id);
    qint64 lengthSeconds() const { return m_lengthSeconds; }
    void setLengthSeconds(qint64 seconds);
    QByteArray waveform() const { return m_waveform; }
    void setWaveform(const QByteArray &packed);
    int barCount() const { return m_barCount; }
    void setBarCount(int count);

    bool isCurrent() const;
    bool isPlaying() const { return isCurrent() && m_player->isPlaying(); }
    bool isLoading() const { return isCurrent() && m_player->isLoading(); }
    double fraction() const;
    QString voiceTimeText() const;
    QString musicTimeText() const;
    QList<int> bars() const { return m_bars; }

    // Plays or pauses the card's file.
    Q_INVOKABLE void toggle();
    // Seeks to a fraction of the length (clamped by the player).
    Q_INVOKABLE void seek(double fraction);

    // Minutes, ":" and two-digit seconds; hours stay in the minutes ("75:00").
    static QString durationString(qint64 seconds);
    // TDLib's 5-bit waveform: value i is bits 5i..5i+4, counted from the lowest bit of the
    // first byte; a value cut short by the end is dropped.
    static QList<int> decodeWaveform(const QByteArray &packed);
    // count values, each the peak of its share of the input.
    static QList<int> resample(const QList<int> &values, int count);
    // The trimmed performer, empty for blank.
    Q_INVOKABLE static QString trimmedText(const QString &text);

signals:
    void inputChanged();
    void changed();

private:
    // The length in milliseconds: the engine's when current and known, else the record's.
    qint64 lengthMs() const;
    qint64 positionMs() const { return isCurrent() ? m_player->positionMs() : 0; }
    void rebuildBars();

    QPointer<VoicePlayer> m_player;
    QMetaObject::Connection m_playerConnection;
    qint64 m_fileId = 0;
    qint64 m_lengthSeconds = 0;
    QByteArray m_waveform;
    int m_barCount = 40;
    QList<int> m_bars;
};
