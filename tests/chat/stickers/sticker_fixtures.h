#pragma once

#include <QByteArray>
#include <QString>

// Sticker files made at test time under a temporary folder.
namespace StickerFixtures {

// The folder the fixtures are written to (made on first use).
QString folder();
// gzip of the bytes.
QByteArray gzip(const QByteArray &bytes);
// A small vector animation: a rounded square that turns and changes colour over 60 frames.
QByteArray lottieJson();
// Files: a playable TGS, one that is not gzip, one that inflates past every cap.
QString tgsFile(const QString &name = QStringLiteral("spin.tgs"));
QString corruptTgsFile();
QString gzipBombFile();
// WEBM files made with ffmpeg (empty when ffmpeg is missing): a VP9 video with alpha, and
// one without any frame.
QString webmFile(const QString &name = QStringLiteral("alpha.webm"));
QString emptyWebmFile();
// A 320 x 320 WEBM sticker ("vp8", or "vp9" with alpha), and the same file patched to declare
// 13088 x 12916 in its container's track, in its key frames' headers, or both (empty when
// ffmpeg is missing or the bytes are not laid out as expected).
QString webmSticker(const QString &codec);
QString oversizedWebmFile(const QString &codec, bool inContainer, bool inFrames);
// A file with an image name that holds no image.
QString notAnImageFile();

} // namespace StickerFixtures
