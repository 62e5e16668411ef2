// Linked against the auth library alone: what it maps before and after the QR features run.
#include "auth/barcode_decoder.h"
#include "components/qr_code_item.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Lists the files mapped into this process, so a library's name in it means that the library is
// loaded. It is empty if the list cannot be read, which the test's first assertion catches.
QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// The code drawn 8 pixels a module with a quiet zone, as a reader wants it.
QImage printable(const QImage &modules)
{
    const int scale = 8;
    // Four modules on each side. A code 21 modules wide becomes 21 * 8 + 2 * 32 = 232 pixels wide.
    const int margin = 4 * scale;
    QImage image(modules.width() * scale + 2 * margin, modules.height() * scale + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(QRect(margin, margin, modules.width() * scale, modules.height() * scale), modules);
    return image;
}

} // namespace

// The order of the steps matters: the map covers the whole process, so drawing has to come before
// reading, and an earlier use of a QR feature in this process would show in before.
TEST(LazyLibrariesTest, CameraAndQrLibrariesLoadOnlyWhenFirstUsed)
{
    const QByteArray before = mappedFiles();
    ASSERT_TRUE(before.contains("libVeskAuth.so"));
    for (const char *name : {"libQt6Multimedia", "libZXing", "libqrencode", "libQt6WebEngine"})
        EXPECT_FALSE(before.contains(name)) << name << " is mapped before any QR feature ran";
    EXPECT_TRUE(BarcodeDecoder::decode(QImage()).isEmpty());
    EXPECT_TRUE(QrCodeItem::render(QString()).isNull());
    EXPECT_FALSE(mappedFiles().contains("libZXing")) << "nothing to do loads nothing";

    // The checks above hold without the plugins; from here on both are needed.
    if (!QFile::exists(QStringLiteral(VESK_QR_SCANNER_PLUGIN))
        || !QFile::exists(QStringLiteral(VESK_QR_ENCODER_PLUGIN)))
        GTEST_SKIP() << "the QR plugins are not built";
    const QString link = QStringLiteral("tg://login?token=AQIDBAUGBwgJ");
    const QImage code = QrCodeItem::render(link);
    ASSERT_FALSE(code.isNull());
    const QByteArray drawn = mappedFiles();
    EXPECT_TRUE(drawn.contains("libqrencode"));
    EXPECT_FALSE(drawn.contains("libZXing")) << "drawing a code needs no reader";
    EXPECT_FALSE(drawn.contains("libQt6Multimedia")) << "drawing a code needs no camera";

    // Round trip: the drawn code is read back and must give the same link.
    const BarcodeDetection found = BarcodeDecoder::decode(printable(code));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].rawValue, link);
    const QByteArray read = mappedFiles();
    EXPECT_TRUE(read.contains("libZXing"));
    EXPECT_TRUE(read.contains("libQt6Multimedia"));
}
