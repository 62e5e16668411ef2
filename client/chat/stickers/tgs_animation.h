#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class TgsFrameSource;

// The most a TGS file may inflate to; a sticker's animation is far below it.
inline constexpr qsizetype kTgsInflatedCap = 8 * 1024 * 1024;
// Gzip-inflates TGS bytes; nothing when they are not gzip, are cut short or inflate past
// the cap.
std::optional<QByteArray> inflateTgsSticker(const QByteArray &compressed, qsizetype cap = kTgsInflatedCap);

// Inflated animations by "<account slot>:<file id>", the 80 used last and at most 24 MB of
// them; one read and inflation on a worker per key, shared by every caller that asks while it
// runs. A failed one leaves no entry. Emptied when the window hides (MemoryTrimmer).
class InflatedTgsCache {
public:
    static constexpr int kCapacity = 80;
    static constexpr qsizetype kByteCapacity = 24 * 1024 * 1024;
    static InflatedTgsCache &shared();

    QFuture<std::optional<QByteArray>> load(const QString &key, const QString &path);
    bool contains(const QString &key) const { return m_entries.contains(key); }
    qsizetype size() const { return m_entries.size(); }
    // How many file reads were started (each one inflates once).
    int readsStarted() const { return m_reads; }
    void clear();
    // The inflated bytes held.
    qsizetype bytes() const { return m_bytes; }
    void setByteCapacity(qsizetype bytes) { m_byteCapacity = bytes; }

private:
    InflatedTgsCache();
    void forget(const QString &key, int token);
    void drop(const QString &key);
    void keep(const QString &key, int token, qsizetype size);

    QHash<QString, std::pair<int, QFuture<std::optional<QByteArray>>>> m_entries;
    QList<QString> m_order; // oldest first
    QHash<QString, qsizetype> m_sizes; // of the finished entries
    qsizetype m_bytes = 0;
    qsizetype m_byteCapacity = kByteCapacity;
    int m_reads = 0;
    int m_nextToken = 1;
};

// A parsed vector animation that draws frames; use it from one thread at a time.
class TgsAnimation {
public:
    ~TgsAnimation();
    // Parses inflated animation JSON; nothing for anything it cannot play. Image assets
    // that name files are removed first, so an animation never opens a path.
    static std::shared_ptr<TgsAnimation> parse(const QByteArray &json);

    double frameRate() const { return m_frameRate; }
    int frameCount() const { return m_frames; }
    double durationSeconds() const { return m_frameRate > 0 ? m_frames / m_frameRate : 0; }
    // The frame at a progress of 0..1 drawn at the size; a null image on failure.
    QImage render(double progress, QSize size);

private:
    TgsAnimation() = default;
    std::unique_ptr<TgsFrameSource> m_animation;
    double m_frameRate = 0;
    int m_frames = 0;
};
