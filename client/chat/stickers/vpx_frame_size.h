#pragma once

#include <QSize>
#include <cstddef>
#include <cstdint>
#include <optional>

// The frame sizes that VP8 and VP9 packets declare, read from their uncompressed headers, so
// that a decoder is never handed a frame larger than a sticker before it allocates for it.
namespace VpxFrameSize {

enum class Codec { Vp8, Vp9 };

// The largest size a frame of the packet declares (a VP9 superframe holds several frames);
// an empty size when no frame declares one (a frame that keeps or borrows a reference's size);
// nothing when a header cannot be read.
std::optional<QSize> largestDeclared(Codec codec, const uint8_t *data, size_t size);

} // namespace VpxFrameSize
