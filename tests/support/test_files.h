/*
 * Makes media fixtures for tests, either as bytes in memory or as files in a temporary folder. The
 * file-writing helpers resolve a plain name inside that folder and return the full path, so a test
 * passes names in and gets paths back. The huge PNG is assembled by hand from zlib output, because
 * encoding it through QImage would need the whole picture in memory.
 */
#pragma once

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

// A grey PNG of any size written row by row, so that making it needs no full image.
inline QByteArray hugePngBytes(int side)
{
    // Appends one PNG chunk: big-endian length, four-letter type, data, CRC. The length counts the
    // data alone while the CRC covers type and data, so an empty IEND has length 0 but still a
    // checksum.
    auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        auto be32 = [&](quint32 v) {
            for (int s = 24; s >= 0; s -= 8)
                out.append(char((v >> s) & 0xff));
        };
        be32(quint32(data.size()));
        const QByteArray body = QByteArray(type, 4) + data;
        out.append(body);
        be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    };
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (quint32 v : {quint32(side), quint32(side)})
        for (int s = 24; s >= 0; s -= 8)
            header.append(char((v >> s) & 0xff));
    header.append("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    chunk(out, "IHDR", header);
    z_stream z{};
    deflateInit(&z, 9);
    // Each PNG scanline starts with a filter byte, hence side + 1; filter 0 leaves the grey pixels
    // as they are. The same row is fed to deflate for every line.
    QByteArray row(side + 1, char(0x80));
    row[0] = 0;
    QByteArray compressed;
    QByteArray buffer(1 << 16, 0);
    for (int y = 0; y < side; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y == side - 1 ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled output buffer may mean that deflate holds more, so it is called
        // again until some space is left over.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            compressed.append(buffer.constData(), buffer.size() - int(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk(out, "IDAT", compressed);
    chunk(out, "IEND", {});
    return out;
}

// Small media files made at test time, in a folder of their own.
class TestFiles {
public:
    QString path(const QString &name) const { return dir.filePath(name); }

    QString bytes(const QString &name, const QByteArray &data) const
    {
        // EXPECT_TRUE does not stop the function: when opening fails, the test is marked failed
        // and the path is still returned.
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }

    QString image(const QString &name, QSize size, const char *format, QColor fill = QColor(40, 120, 200),
                  QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone) const
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(fill);
        QImageWriter writer(path(name), format);
        writer.setTransformation(transform);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path(name);
    }

    static QByteArray encoded(QSize size, const char *format, QColor fill = Qt::red)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(fill);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return out;
    }

    // A 1x1 GIF (Qt writes none).
    static QByteArray gif()
    {
        static const char bytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00"
                                    "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
        // The array holds zero bytes, so the length comes from sizeof, less the literal's
        // terminating zero.
        return QByteArray(bytes, sizeof(bytes) - 1);
    }

    // A grey PNG of any size written row by row, so that making it needs no full image.
    QString hugePng(const QString &name, int side) const { return bytes(name, hugePngBytes(side)); }

    // QTemporaryDir removes the folder when it is destroyed, so returned paths are usable only
    // while this object lives.
    QTemporaryDir dir;
};
