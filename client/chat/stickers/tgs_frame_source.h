#pragma once

#include <cstddef>
#include <cstdint>

// A vector animation player behind a plain interface. rlottie lives in a plugin that is
// loaded with the first animated sticker, so the app starts without it.
class TgsFrameSource {
public:
    virtual ~TgsFrameSource() = default;
    virtual double frameRate() const = 0;
    virtual std::size_t frameCount() const = 0;
    // Draws the frame into premultiplied ARGB32 pixels of the given size and stride.
    virtual void render(std::size_t frame, std::uint32_t *pixels, std::size_t width, std::size_t height,
                        std::size_t bytesPerLine)
        = 0;
};

// The plugin's entry point: a source for the animation JSON, or null when it cannot be
// played.
using TgsOpenFunction = TgsFrameSource *(*)(const char *json, std::size_t size);
inline constexpr char kTgsOpenSymbol[] = "vesk_open_tgs";
inline constexpr char kTgsPluginName[] = "libVeskTgsRenderer.so";
