// A call's video frames as they arrive from the remote party or a capture: sizes, rotation
// and bytes are whatever the peer sends. The texture takes a frame exactly when the bytes
// cover its I420 size and then shows it at that size (turned for 90 and 270); the scalers
// read only the planes they are given.
#include "call_video_frames.h"
#include "call_video_texture.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = data[0] % 70 - 2;
    const int height = data[1] % 70 - 2;
    const int rotation = (data[2] % 5) * 90 - 45 * (data[2] & 1);
    const int stride = width + data[3] % 8 - 2;
    // The frame's bytes on their own, so that a read past them is caught.
    std::vector<uint8_t> frame(data + 4, data + size);
    frame.shrink_to_fit();

    CallVideoTexture texture;
    const bool shown
        = texture.updateWithI420(frame.data(), static_cast<int64_t>(frame.size()), width, height, rotation);
    const std::size_t need = CallVideoFrames::i420Size(width, height);
    if (shown != (need > 0 && frame.size() >= need))
        __builtin_trap();
    if (shown) {
        const bool turned = rotation == 90 || rotation == 270;
        if (texture.width() != (turned ? height : width) || texture.height() != (turned ? width : height))
            __builtin_trap();
    }
    texture.dispose();
    QCoreApplication::processEvents();

    std::vector<uint8_t> out(CallVideoFrames::i420Size(16, 8));
    const std::size_t half = frame.size() / 2;
    const CallVideoFrames::Plane first{frame.data(), stride, half},
        second{frame.data() + half, stride, frame.size() - half};
    CallVideoFrames::nv12ToI420(first, second, width, height, out.data(), 16, 8);
    CallVideoFrames::yuyvToI420({frame.data(), stride * 2, frame.size()}, width, height, out.data(), 16, 8);
    CallVideoFrames::bgraToI420({frame.data(), stride * 4, frame.size()}, width, height, out.data(), 16, 8);
    return 0;
}
