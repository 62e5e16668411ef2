/*
 * Makes sticker files for tests, both valid and broken, in one temporary folder. Each file is made
 * on first demand and then reused by name, and the caller gets its path. Tgs files are gzipped
 * Lottie JSON built in memory, while webm files come from the ffmpeg program. Where ffmpeg is not
 * installed the webm functions return an empty path, which callers have to check for.
 */
#include "sticker_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <zlib.h>

namespace StickerFixtures {

QString folder()
{
    // Created on the first call and removed with its files when the process ends.
    static QTemporaryDir dir;
    return dir.path();
}

QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets a single deflate() call with Z_FINISH complete; the buffer is
    // cut to total_out afterwards, as the rest is uninitialised.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))) + 64, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray lottieJson()
{
    // 60 frames at 30 a second: for two seconds a square turns 90 degrees and changes colour, so
    // the frames differ.
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":512,"h":512,"nm":"spin","ddd":0,"assets":[],
"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"square","sr":1,
"ks":{"o":{"a":0,"k":100},
"r":{"a":1,"k":[{"t":0,"s":[0],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[90]}]},
"p":{"a":0,"k":[256,256,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,
"shapes":[{"ty":"gr","it":[
{"ty":"rc","d":1,"s":{"a":0,"k":[300,300]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":60}},
{"ty":"fl","c":{"a":1,"k":[{"t":0,"s":[1,0.55,0.1,1],"i":{"x":[0.5],"y":[0.5]},"o":{"x":[0.5],"y":[0.5]}},{"t":60,"s":[0.2,0.5,1,1]}]},"o":{"a":0,"k":100}},
{"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}],
"ip":0,"op":60,"st":0,"bm":0}]})";
}

namespace {
QString write(const QString &name, const QByteArray &bytes)
{
    const QString path = folder() + u'/' + name;
    QFile file(path);
    // An existing file is left as it is, so each name must stand for one content.
    if (!file.exists()) {
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    return path;
}

QString ffmpeg(const QString &name, const QStringList &arguments)
{
    const QString path = folder() + u'/' + name;
    if (QFile::exists(path))
        return path;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments + QStringList{path});
    process.waitForFinished(60000);
    return QFile::exists(path) ? path : QString();
}
} // namespace

QString tgsFile(const QString &name) { return write(name, gzip(lottieJson())); }

QString corruptTgsFile()
{
    // 60 real bytes keep the gzip header intact, so the damage is met only once decompression has
    // begun.
    return write(QStringLiteral("corrupt.tgs"), gzip(lottieJson()).left(60) + QByteArray(40, 'x'));
}

// Spaces deflate to roughly a thousandth, so some 40 KiB on disk unpack to 40 MiB.
QString gzipBombFile() { return write(QStringLiteral("bomb.tgs"), gzip(QByteArray(40 * 1024 * 1024, ' '))); }

QString webmFile(const QString &name)
{
    // libvpx does not encode transparency with alternate reference frames, so they are turned off;
    // the mixer halves the alpha.
    return ffmpeg(name,
                  {"-f", "lavfi", "-i", "testsrc2=s=128x128:d=1:r=15,format=yuva420p,colorchannelmixer=aa=0.5", "-c:v",
                   "libvpx-vp9", "-pix_fmt", "yuva420p", "-auto-alt-ref", "0"});
}

QString emptyWebmFile()
{
    return ffmpeg(QStringLiteral("empty.webm"),
                  {"-f", "lavfi", "-i", "color=c=red:s=64x64:d=1", "-frames:v", "0", "-c:v", "libvpx-vp9"});
}

QString webmSticker(const QString &codec)
{
    // The size of 320x320 matters: oversizedWebmFile() searches for its bytes. Any codec name but
    // vp8 gives the vp9 file.
    if (codec == u"vp8")
        return ffmpeg(QStringLiteral("plain-vp8.webm"),
                      {"-f", "lavfi", "-i", "testsrc2=s=320x320:d=0.2:r=15", "-c:v", "libvpx", "-auto-alt-ref", "0"});
    return ffmpeg(QStringLiteral("plain-vp9.webm"),
                  {"-f", "lavfi", "-i", "testsrc2=s=320x320:d=0.2:r=15,format=yuva420p", "-c:v", "libvpx-vp9",
                   "-pix_fmt", "yuva420p", "-auto-alt-ref", "0"});
}

namespace {

// Replaces every occurrence; the number replaced.
int replaceAll(QByteArray &bytes, const QByteArray &from, const QByteArray &to)
{
    int count = 0;
    for (qsizetype at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + to.size())) {
        bytes.replace(at, from.size(), to);
        ++count;
    }
    return count;
}

void writeBits(QByteArray &bytes, qsizetype bit, int count, quint32 value)
{
    for (int i = 0; i < count; ++i, ++bit) {
        // Bits are counted from the high end of each byte: bit 36 lies in byte 4 under mask 0x08.
        const char mask = char(0x80 >> (bit % 8));
        if (value >> (count - 1 - i) & 1u)
            bytes[bit / 8] = char(bytes[bit / 8] | mask);
        else
            bytes[bit / 8] = char(bytes[bit / 8] & ~mask);
    }
}

} // namespace

QString oversizedWebmFile(const QString &codec, bool inContainer, bool inFrames)
{
    const QString plain = webmSticker(codec);
    if (plain.isEmpty())
        return {};
    QFile source(plain);
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = source.readAll();
    // 13088 = 0x3320 and 12916 = 0x3274; the track's PixelWidth (B0) and PixelHeight (BA)
    // hold 320 = 0x0140 in two bytes.
    if (inContainer
        && (replaceAll(bytes, QByteArray::fromHex("b0820140"), QByteArray::fromHex("b0823320")) != 1
            || replaceAll(bytes, QByteArray::fromHex("ba820140"), QByteArray::fromHex("ba823274")) != 1))
        return {};
    // VP8 stores the low byte first, so 0x3320 is written as 20 33 and 0x3274 as 74 32.
    if (inFrames && codec == u"vp8") {
        // A key frame: start code 9d 01 2a, then the width and height, little-endian.
        if (replaceAll(bytes, QByteArray::fromHex("9d012a40014001"), QByteArray::fromHex("9d012a20337432")) == 0)
            return {};
    } else if (inFrames) {
        // A profile-0 key frame (82, sync code 49 83 42), four bits of colour, then the width
        // and height less one, 16 bits each.
        int frames = 0;
        const QByteArray start = QByteArray::fromHex("82498342");
        for (qsizetype at = bytes.indexOf(start); at >= 0; at = bytes.indexOf(start, at + 1), ++frames) {
            // The four start bytes are 32 bits and the colour takes 4, so the width begins at bit
            // 36 and the height 16 bits later, at 52.
            writeBits(bytes, at * 8 + 36, 16, 13088 - 1);
            writeBits(bytes, at * 8 + 52, 16, 12916 - 1);
        }
        if (frames == 0)
            return {};
    }
    // Both flags go into the name, because write() keeps an existing file: vp9 with the container
    // alone changed becomes huge-vp9-10.webm.
    return write(QStringLiteral("huge-%1-%2%3.webm").arg(codec).arg(int(inContainer)).arg(int(inFrames)), bytes);
}

QString notAnImageFile() { return write(QStringLiteral("photo.jpg"), QByteArray("this is no picture at all")); }

} // namespace StickerFixtures
