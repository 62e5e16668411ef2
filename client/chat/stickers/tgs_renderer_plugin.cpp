// rlottie's side of the animated sticker player, built as a plugin (see tgs_frame_source.h).
#include "tgs_frame_source.h"

#include <memory>
#include <rlottie.h>
#include <string>

namespace {

// Owns one rlottie animation and forwards to it, so no rlottie type crosses the plugin boundary.
class RlottieSource final : public TgsFrameSource {
public:
    explicit RlottieSource(std::unique_ptr<rlottie::Animation> animation) : m_animation(std::move(animation)) {}
    double frameRate() const override { return m_animation->frameRate(); }
    std::size_t frameCount() const override { return m_animation->totalFrame(); }
    void render(std::size_t frame, std::uint32_t *pixels, std::size_t width, std::size_t height,
                std::size_t bytesPerLine) override
    {
        rlottie::Surface surface(pixels, width, height, bytesPerLine);
        // Draws on the calling thread and is done with the pixels on return.
        m_animation->renderSync(frame, surface);
    }

private:
    std::unique_ptr<rlottie::Animation> m_animation;
};

} // namespace

// C linkage keeps the symbol unmangled; it must match kTgsOpenSymbol. The caller owns the returned
// source.
extern "C" __attribute__((visibility("default"))) TgsFrameSource *vesk_open_tgs(const char *json, std::size_t size)
{
    if (!json)
        return nullptr;
    // Copies by length, so the JSON needs no terminator. The last argument turns off rlottie's
    // model cache.
    auto animation = rlottie::Animation::loadFromData(std::string(json, size), std::string(), std::string(), false);
    if (!animation)
        return nullptr;
    return new RlottieSource(std::move(animation));
}
