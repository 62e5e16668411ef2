#pragma once

#include "sticker_frame_item.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>
#include <memory>

class TgsAnimation;

// Plays a TGS sticker: the file through the image file source, inflated on a worker into
// the shared cache, parsed and drawn frame by frame off the UI thread.
class AnimatedStickerView : public StickerFrameItem {
    Q_OBJECT
    QML_ELEMENT
    // Frames per second at most, below the cap of kMaxFrameRate; 0 leaves that cap.
    Q_PROPERTY(double frameRateLimit READ frameRateLimit WRITE setFrameRateLimit NOTIFY frameRateLimitChanged)

public:
    // Animated stickers play at their own rate, at most this many frames a second: what the
    // decoders' budget is made for.
    static constexpr double kMaxFrameRate = 30;

    explicit AnimatedStickerView(QQuickItem *parent = nullptr);

    double frameRateLimit() const { return m_frameRateLimit; }
    void setFrameRateLimit(double limit);

signals:
    void frameRateLimitChanged();

protected:
    void load() override;
    void startFrame(QSize pixels) override;
    void unload() override;

private:
    QCoro::Task<> run(int generation);

    double m_frameRateLimit = 0;
    int m_generation = 0;
    std::shared_ptr<TgsAnimation> m_animation;
};
