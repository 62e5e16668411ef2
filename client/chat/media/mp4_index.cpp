/*
 * Works out when a video's key frames are shown from the bytes of its movie box. keyFrameTimesMs()
 * finds the first video track, and keyFramesOf() joins its key frame numbers, durations,
 * composition offsets and edit list into milliseconds. Boxes are viewed through Span, whose
 * readers do no checking, so has() or entryCount() must vouch for a range first. boxAt() stands
 * apart: it decodes a single header without needing the box's body.
 */
#include "mp4_index.h"

#include <QtNumeric>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// A range of the bytes: a box's body.
struct Span {
    // Borrowed: the byte array must outlive every span cut from it.
    const QByteArray *data = nullptr;
    qint64 begin = 0;
    qint64 end = 0; // exclusive

    qint64 size() const { return end - begin; }
    bool has(qint64 offset, qint64 count) const
    {
        // Written as a subtraction so that offset + count cannot overflow. In 8 bytes, 4 bytes at
        // offset 4 fit, but at offset 5 they do not.
        return offset >= 0 && count >= 0 && count <= size() && offset <= size() - count;
    }
    const uchar *at(qint64 offset) const { return reinterpret_cast<const uchar *>(data->constData()) + begin + offset; }
    quint8 u8(qint64 offset) const { return *at(offset); }
    quint32 u32(qint64 offset) const
    {
        const uchar *p = at(offset);
        // Big-endian: the bytes 00 00 01 00 give 256.
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    }
    quint64 u64(qint64 offset) const { return quint64(u32(offset)) << 32 | u32(offset + 4); }
    qint32 s32(qint64 offset) const { return qint32(u32(offset)); }
    qint64 s64(qint64 offset) const { return qint64(u64(offset)); }
};

struct Header {
    qint64 size = 0;
    int headerSize = 0;
};

// The header of the box at the offset of the span, its size resolved (0 reaches the end).
std::optional<Header> headerAt(const Span &span, qint64 offset)
{
    if (!span.has(offset, 8))
        return std::nullopt;
    Header header{span.u32(offset), 8};
    // A size of 1 means that the real size is the 64-bit number after the type. Values beyond
    // qint64 are refused, as the cast would make them negative.
    if (header.size == 1) {
        if (!span.has(offset, 16) || span.u64(offset + 8) > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        header = {qint64(span.u64(offset + 8)), 16};
    } else if (header.size == 0) {
        header.size = span.size() - offset;
    }
    // Refusing a size below the header's own also means childrenOf() advances at least 8 bytes per
    // box, so its loop ends.
    if (header.size < header.headerSize || !span.has(offset, header.size))
        return std::nullopt;
    return header;
}

// The bodies of the boxes of this type directly inside a body; nothing when one does not fit.
std::optional<QList<Span>> childrenOf(const Span &body, const char *type)
{
    QList<Span> found;
    qint64 offset = 0;
    while (offset < body.size()) {
        const std::optional<Header> header = headerAt(body, offset);
        // One bad header discards the whole list, including matches already found.
        if (!header)
            return std::nullopt;
        // A box at offset 0 with size 24 and an 8-byte header gives the body 8 to 24.
        if (std::memcmp(body.at(offset + 4), type, 4) == 0)
            found << Span{body.data, body.begin + offset + header->headerSize, body.begin + offset + header->size};
        offset += header->size;
    }
    return found;
}

// Takes an optional so that lookups can be nested: a box missing at one level makes the whole
// chain empty. A malformed body looks the same as a missing box.
std::optional<Span> childOf(const std::optional<Span> &body, const char *type)
{
    if (!body)
        return std::nullopt;
    const std::optional<QList<Span>> children = childrenOf(*body, type);
    if (!children || children->isEmpty())
        return std::nullopt;
    return children->first();
}

// The time scale of a movie or media header ("mvhd", "mdhd"); 0 when unreadable.
qint64 timescaleOf(const std::optional<Span> &header)
{
    if (!header || !header->has(0, 4))
        return 0;
    // The scale follows version and flags (4 bytes) and two timestamps, which take 8 bytes each in
    // version 1 and 4 otherwise: 4 + 16 = 20 or 4 + 8 = 12.
    const qint64 offset = header->u8(0) == 1 ? 20 : 12;
    return header->has(offset, 4) ? header->u32(offset) : 0;
}

// The entry count of a full box's table of entries of this many bytes; nothing when the
// table does not fit its box.
std::optional<qint64> entryCount(const Span &table, qint64 entryBytes)
{
    if (!table.has(4, 4))
        return std::nullopt;
    const qint64 count = table.u32(4);
    // Dividing the room left avoids a product of untrusted numbers. A table of 32 bytes holds at
    // most (32 - 8) / 8 = 3 entries of 8 bytes.
    if (count > (table.size() - 8) / entryBytes)
        return std::nullopt;
    return count;
}

bool isVideoTrack(const Span &track)
{
    const std::optional<Span> handler = childOf(childOf(track, "mdia"), "hdlr");
    // The handler type follows 4 bytes of version and flags and 4 reserved bytes.
    return handler && handler->has(8, 4) && std::memcmp(handler->at(8), "vide", 4) == 0;
}

// Media time at which presentation starts and the delay of leading empty edits, both in
// media time units; the plain start without an edit list.
struct Edits {
    qint64 mediaStart = 0;
    qint64 emptyDelay = 0;
};

// Adds up the empty edits at the front and stops at the first real one, whose media time becomes
// the start; later edits are not read. A list that does not fit its box, or a bad media time,
// gives nothing.
std::optional<Edits> editsOf(const Span &track, qint64 movieScale, qint64 mediaScale)
{
    const std::optional<Span> list = childOf(childOf(track, "edts"), "elst");
    if (!list)
        return Edits{};
    const bool wide = list->has(0, 1) && list->u8(0) == 1;
    // An entry holds a duration, a media time and a 4-byte rate; the first two are 8 bytes each in
    // version 1, else 4.
    const qint64 entryBytes = wide ? 20 : 12;
    const std::optional<qint64> count = entryCount(*list, entryBytes);
    if (!count)
        return std::nullopt;
    Edits edits;
    qint64 emptyInMovieUnits = 0;
    for (qint64 i = 0; i < *count; ++i) {
        const qint64 entry = 8 + i * entryBytes;
        // Capped before the cast, so a huge 64-bit duration cannot turn negative.
        const qint64 duration = wide ? qint64(std::min<quint64>(list->u64(entry), quint64(1) << 40)) : list->u32(entry);
        const qint64 mediaTime = wide ? list->s64(entry + 8) : list->s32(entry + 4);
        // A media time of -1 marks an empty edit, which shows nothing for its duration.
        if (mediaTime == -1) {
            emptyInMovieUnits += duration;
            continue;
        }
        if (mediaTime < 0)
            return std::nullopt;
        edits.mediaStart = mediaTime;
        break;
    }
    if (emptyInMovieUnits > 0 && movieScale > 0) {
        qint64 scaled = 0;
        if (qMulOverflow(emptyInMovieUnits, mediaScale, &scaled))
            return std::nullopt;
        // Edit durations use the movie's scale. 500 units at 1000 per second become 500 * 90000 /
        // 1000 = 45000 in a media scale of 90000.
        edits.emptyDelay = scaled / movieScale;
    }
    return edits;
}

// Walks a run-length table ("stts", "ctts") to the values of ascending sample numbers.
class RunTable {
public:
    RunTable(const Span &table, qint64 count) : m_table(table), m_count(count) {}

    // The run holding the 0-based sample, moving forward only; false past the table.
    bool seek(qint64 sample)
    {
        // Sample numbers must not decrease between calls, as passed runs are not revisited. With
        // runs of 3 samples lasting 100 and 2 lasting 50, sample 4 stops in the second run with
        // first() 3 and firstTime() 300, so it decodes at 300 + 1 * 50 = 350.
        while (m_index < m_count) {
            const qint64 length = m_table.u32(8 + m_index * 8);
            if (sample < m_first + length)
                return true;
            if (!advance(length))
                return false;
        }
        return false;
    }
    qint64 first() const { return m_first; }
    qint64 firstTime() const { return m_firstTime; }
    // Valid only after seek() has returned true; otherwise the index may lie past the table.
    quint32 value() const { return m_table.u32(12 + m_index * 8); }

private:
    bool advance(qint64 length)
    {
        qint64 span = 0;
        if (qMulOverflow(length, qint64(value()), &span) || qAddOverflow(m_firstTime, span, &m_firstTime))
            return false;
        m_first += length;
        ++m_index;
        return true;
    }

    Span m_table;
    qint64 m_count = 0;
    qint64 m_index = 0;
    qint64 m_first = 0;
    qint64 m_firstTime = 0;
};

std::optional<QList<qint64>> keyFramesOf(const Span &track, qint64 movieScale)
{
    const std::optional<Span> media = childOf(track, "mdia");
    const qint64 scale = timescaleOf(childOf(media, "mdhd"));
    const std::optional<Span> samples = childOf(childOf(media, "minf"), "stbl");
    const std::optional<Span> sync = childOf(samples, "stss");
    const std::optional<Span> times = childOf(samples, "stts");
    // Without a table of key frames every frame is one.
    if (scale < 1 || !sync || !times)
        return std::nullopt;
    const std::optional<Span> offsets = childOf(samples, "ctts");
    const std::optional<qint64> syncCount = entryCount(*sync, 4);
    const std::optional<qint64> timeCount = entryCount(*times, 8);
    // A missing offset table is normal and counts as empty, but one that does not fit its box
    // fails the track.
    const std::optional<qint64> offsetCount = offsets ? entryCount(*offsets, 8) : std::optional<qint64>(0);
    const std::optional<Edits> edits = editsOf(track, movieScale, scale);
    if (!syncCount || !timeCount || !offsetCount || !edits)
        return std::nullopt;

    QList<qint64> numbers;
    numbers.reserve(*syncCount);
    for (qint64 i = 0; i < *syncCount; ++i) {
        // The file counts samples from 1 and RunTable from 0; a stored 0 names no sample and is
        // dropped.
        if (const qint64 number = sync->u32(8 + i * 4); number >= 1)
            numbers << number - 1;
    }
    // RunTable only moves forward, so the numbers must ascend.
    std::sort(numbers.begin(), numbers.end());
    RunTable decode(*times, *timeCount);
    std::optional<RunTable> composition;
    if (offsets)
        composition.emplace(*offsets, *offsetCount);
    QList<qint64> shown;
    for (const qint64 sample : numbers) {
        if (!decode.seek(sample))
            break; // past the samples
        qint64 time = 0;
        if (qMulOverflow(sample - decode.first(), qint64(decode.value()), &time)
            || qAddOverflow(time, decode.firstTime(), &time))
            return std::nullopt;
        // Offsets are read as signed, so a frame may be shown before its decode time. A sample
        // past this table keeps its decode time.
        if (composition && composition->seek(sample))
            time += qint32(composition->value());
        time += edits->emptyDelay - edits->mediaStart;
        // Before the edit list's start the frame is never shown.
        qint64 scaled = 0;
        // Adding scale - 1 rounds up, so the result never lies before the frame: 3003 at 90000 per
        // second is 33.37 ms and gives 34. A time too large to scale is skipped as well.
        if (time < 0 || qMulOverflow(time, qint64(1000), &scaled) || qAddOverflow(scaled, scale - 1, &scaled))
            continue;
        shown << scaled / scale;
    }
    // Composition offsets can change the order, and two frames can round to the same millisecond;
    // unique() needs equal values side by side.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    if (shown.isEmpty())
        return std::nullopt;
    return shown;
}

} // namespace

namespace Mp4Index {

std::optional<Box> boxAt(const QByteArray &bytes)
{
    const Span span{&bytes, 0, bytes.size()};
    if (!span.has(0, 8))
        return std::nullopt;
    Box box{bytes.mid(4, 4), span.u32(0), 8};
    if (box.size == 1) {
        if (!span.has(0, 16) || span.u64(8) > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        box.size = qint64(span.u64(8));
        box.headerSize = 16;
    }
    // A size of 0 is passed on unresolved, since the file's length is not known here.
    if (box.size != 0 && box.size < box.headerSize)
        return std::nullopt;
    return box;
}

std::optional<QList<qint64>> keyFrameTimesMs(const QByteArray &movieBox)
{
    const Span whole{&movieBox, 0, movieBox.size()};
    const std::optional<Header> header = headerAt(whole, 0);
    // The bytes must be exactly one movie box, with nothing after it.
    if (!header || header->size != movieBox.size() || movieBox.mid(4, 4) != "moov")
        return std::nullopt;
    const Span movie{&movieBox, header->headerSize, header->size};
    // If this is 0, empty edits add no delay; the track's own scale is still required.
    const qint64 movieScale = timescaleOf(childOf(movie, "mvhd"));
    const std::optional<QList<Span>> tracks = childrenOf(movie, "trak");
    if (!tracks)
        return std::nullopt;
    for (const Span &track : *tracks) {
        // The first video track decides, even when it yields nothing.
        if (isVideoTrack(track))
            return keyFramesOf(track, movieScale);
    }
    return std::nullopt;
}

} // namespace Mp4Index
