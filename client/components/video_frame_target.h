#pragma once

#include <QImage>
#include <QObject>

// What takes the frames of a video sink made by the media plugin as images, for a scene
// graph that cannot draw the sink's own textures (the software one).
class VideoFrameTarget {
public:
    virtual ~VideoFrameTarget() = default;
    // The size in pixels a frame of that size is converted to for this target; any thread.
    virtual QSize convertedSize(QSize frame) const = 0;
    // The newest frame, converted off the UI thread; called on the converting thread, never
    // after the sink is gone.
    virtual void presentFrame(const QImage &frame) = 0;
};

// The frame plugin's file and its one symbol, which makes a QVideoSink (a child of parent) that hands its frames to
// the target, which outlives the sink. Frames are converted and scaled on a thread of the
// sink's own, newest first: a frame that arrives while one is converted replaces the waiting
// one.
inline constexpr char kVideoFramesPluginName[] = "libVeskVideoFrames.so";
inline constexpr char kFrameSinkCreateSymbol[] = "vesk_create_frame_sink";
using FrameSinkCreateFunction = QObject *(*)(VideoFrameTarget *target, QObject *parent);
