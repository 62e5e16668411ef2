#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// Reads the sample index of an MP4 (ISO base media) file: where its top-level boxes lie and
// when the key frames of its video are shown. Every size and count is checked against the
// bytes given; what does not fit gives nothing, never a partial answer.
namespace Mp4Index {

struct Box {
    QByteArray type; // four characters
    qint64 size = 0; // the header included; 0: up to the end of the file
    int headerSize = 0;
};

// The header of the box that begins the bytes (8 of them, 16 for a 64-bit size).
std::optional<Box> boxAt(const QByteArray &bytes);

// The times in milliseconds, rounded up, at which the key frames of the movie's first video
// track are shown (edit list applied), ascending. Nothing when the track has no table of
// key frames (every frame is one), has none, or the movie box cannot be read.
std::optional<QList<qint64>> keyFrameTimesMs(const QByteArray &movieBox);

} // namespace Mp4Index
