/*
 * Reads the frame size that a VP8 or VP9 packet declares from its header bits, without decoding
 * the picture. There are three outcomes: a size, a default QSize for a frame that declares none,
 * and nothing for data that is malformed or cut short. For a VP9 superframe, largestDeclared()
 * walks the index at the end and combines the sizes of the frames; other VP9 data is read as one
 * frame.
 */
#include "vpx_frame_size.h"

#include <algorithm>

namespace VpxFrameSize {

namespace {

// Most significant bit first, as VP9's uncompressed header is written.
class BitReader {
public:
    BitReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint32_t read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Reading past the end yields 0 and marks the reader as failed for good, so callers
            // can read several fields and test ok() once before using a size.
            if (m_position >= m_size * 8) {
                m_ok = false;
                return 0;
            }
            // Bit position 10, for example, is in byte 1 and is shifted down by 7 - 2 = 5.
            value = (value << 1) | ((m_data[m_position / 8] >> (7 - m_position % 8)) & 1u);
            ++m_position;
        }
        return value;
    }
    bool ok() const { return m_ok; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_ok = true;
};

std::optional<QSize> vp8Frame(const uint8_t *data, size_t size)
{
    if (size < 3)
        return std::nullopt;
    // Bit 0 of the frame tag is clear on a key frame, the only kind that carries a size.
    if (data[0] & 1u)
        return QSize();
    // A key frame needs 10 bytes: the 3-byte tag, the 3-byte start code and two 16-bit dimensions.
    if (size < 10 || data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
        return std::nullopt;
    // Both are little-endian with scaling in the top two bits, which the mask removes: bytes 0x40
    // 0x41 make 0x4140, masked to 0x140, a width of 320.
    return QSize((data[6] | data[7] << 8) & 0x3fff, (data[8] | data[9] << 8) & 0x3fff);
}

std::optional<QSize> vp9Frame(const uint8_t *data, size_t size)
{
    BitReader bits(data, size);
    if (bits.read(2) != 2)
        return std::nullopt;
    const uint32_t low = bits.read(1);
    // The low bit is written first, so the bits 0, 1 mean profile 2.
    const uint32_t profile = bits.read(1) << 1 | low;
    if (profile == 3)
        bits.read(1);
    if (bits.read(1)) // show_existing_frame: shows a decoded frame, allocates nothing
        return bits.ok() ? std::optional<QSize>(QSize()) : std::nullopt;
    const bool keyFrame = bits.read(1) == 0;
    const bool showFrame = bits.read(1);
    const bool errorResilient = bits.read(1);
    const auto syncCode = [&] { return bits.read(8) == 0x49 && bits.read(8) == 0x83 && bits.read(8) == 0x42; };
    const auto colorConfig = [&] {
        if (profile >= 2)
            bits.read(1);
        // RGB carries no range bit and no subsampling flags. The bits skipped must match exactly,
        // or the size would be read from the wrong place.
        const bool rgb = bits.read(3) == 7;
        if (!rgb)
            bits.read(1);
        if (profile == 1 || profile == 3)
            bits.read(rgb ? 1 : 3);
    };
    const auto frameSize = [&] {
        // Stored less one: 511 means 512.
        const uint32_t width = bits.read(16) + 1;
        const uint32_t height = bits.read(16) + 1;
        return bits.ok() ? std::optional<QSize>(QSize(int(width), int(height))) : std::nullopt;
    };
    if (keyFrame) {
        if (!syncCode())
            return std::nullopt;
        colorConfig();
        return frameSize();
    }
    // The intra-only bit is present only on frames that are not shown.
    const bool intraOnly = showFrame ? false : bits.read(1);
    if (!errorResilient)
        bits.read(2);
    if (intraOnly) {
        if (!syncCode())
            return std::nullopt;
        // Profile 0 writes no colour fields in an intra-only frame.
        if (profile > 0)
            colorConfig();
        bits.read(8);
        return frameSize();
    }
    bits.read(8);
    // Three references, each a 3-bit index and a sign bit.
    bits.read(3 * 4);
    // An inter frame takes the size of one of its references, or declares its own.
    for (int i = 0; i < 3; ++i) {
        if (bits.read(1))
            return bits.ok() ? std::optional<QSize>(QSize()) : std::nullopt;
    }
    return frameSize();
}

} // namespace

std::optional<QSize> largestDeclared(Codec codec, const uint8_t *data, size_t size)
{
    if (!data || size == 0)
        return std::nullopt;
    if (codec == Codec::Vp8)
        return vp8Frame(data, size);
    // A superframe ends in an index of its frames' sizes, framed by a marker byte.
    const uint8_t marker = data[size - 1];
    if ((marker & 0xe0) == 0xc0) {
        // Marker 0xc9 gives 2 frames with 2-byte sizes, so the index takes 2 + 2 * 2 = 6 bytes,
        // the marker standing at both ends.
        const size_t frames = (marker & 0x7) + 1;
        const size_t magnitude = ((marker >> 3) & 0x3) + 1;
        const size_t indexSize = 2 + magnitude * frames;
        if (size >= indexSize && data[size - indexSize] == marker) {
            const uint8_t *entry = data + size - indexSize + 1;
            size_t offset = 0;
            QSize largest;
            for (size_t f = 0; f < frames; ++f) {
                size_t frameSize = 0;
                for (size_t b = 0; b < magnitude; ++b)
                    frameSize |= size_t(entry[f * magnitude + b]) << (8 * b);
                // An empty frame, or one reaching into the index, rejects the whole packet.
                if (frameSize == 0 || offset + frameSize > size - indexSize)
                    return std::nullopt;
                const std::optional<QSize> declared = vp9Frame(data + offset, frameSize);
                if (!declared)
                    return std::nullopt;
                // Width and height grow separately: 640x360 and 320x480 give 640x480. The default
                // QSize is -1 by -1 and changes nothing.
                largest = largest.expandedTo(*declared);
                offset += frameSize;
            }
            return largest;
        }
    }
    return vp9Frame(data, size);
}

} // namespace VpxFrameSize
