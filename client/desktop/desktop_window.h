#pragma once

#include <QCoro/QCoroTask>

// The main window's full screen, through the host's "vesk/window" channel.
namespace DesktopWindow {

// Enters (true) or leaves full screen; the host changes the window only when its state
// differs. Every failure, a host without the method included, is swallowed.
QCoro::Task<> setFullScreen(bool on);

} // namespace DesktopWindow

// The system's picture-in-picture, which this platform does not offer: the video player
// always uses its in-window one.
namespace SystemPictureInPicture {

QCoro::Task<bool> isSupported();
QCoro::Task<bool> start(QString sessionKey, bool muted, double aspectRatio);
QCoro::Task<> updatePrepared(QString sessionKey, bool muted, bool playing, double aspectRatio);

} // namespace SystemPictureInPicture
