// Seeking in a stream: the key frames read from an MP4's index, the stream server's movie box
// (only bytes that TDLib downloaded) and where the player's seeks land.
#include "chat/media/mp4_index.h"
#include "chat/media/video_player.h"
#include "chat/media/video_stream_server.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>
#include <gtest/gtest.h>

#include "fake_downloads.h"
#include "fake_video_engine.h"
#include "streamed_file.h"

namespace {

constexpr qint64 kFileId = 9005;

// MP4 stores its integers most significant byte first, so 1000 becomes 00 00 03 E8 on any host.
// Signed values go through a quint32 cast first, which makes -1 the bytes FF FF FF FF.
QByteArray be32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The size field counts its own four bytes and the four of the type, hence the 8. A box with a
// 4-byte payload says 12. QByteArray(type, 4) reads exactly four characters, so type must have at
// least that many.
QByteArray box(const char *type, const QByteArray &payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// The leading zero word is the version (one byte) and the flags (three bytes). Version 0 means
// 32-bit times in the tables built below.
QByteArray fullBox(const char *type, const QByteArray &payload) { return box(type, be32(0) + payload); }

// (count, value) runs of a time-to-sample or composition-offset table.
QByteArray runs(const char *type, const QList<QPair<quint32, qint32>> &entries)
{
    QByteArray payload = be32(quint32(entries.size()));
    for (const auto &[count, value] : entries)
        payload += be32(count) + be32(quint32(value));
    return fullBox(type, payload);
}

// One track as the tests describe it; trackBox turns it into bytes. Frame numbers in sync count
// from 1, as in the file format. The values in times and offsets are in units of scale, while an
// edit mixes two units: its duration uses the movie's scale and its start the track's own.
struct Track {
    const char *handler = "vide";
    quint32 scale = 1000;
    QList<QPair<quint32, qint32>> times;
    QList<QPair<quint32, qint32>> offsets; // none: no composition offsets
    std::optional<QList<quint32>> sync; // none: every frame is a key frame
    QList<QPair<quint32, qint32>> edits; // (duration in movie units, media time)
};

// Writes just the boxes that a time calculation needs. There is no table of sample sizes, so the
// number of frames follows from the stts runs alone: {10, 40} means ten frames of 40 units each.
QByteArray trackBox(const Track &t)
{
    QByteArray table = runs("stts", t.times);
    if (!t.offsets.isEmpty())
        table += runs("ctts", t.offsets);
    // A missing stss box and an empty one mean different things in MP4: without the box every
    // frame is a key frame, with an empty one none is. The optional keeps the two apart.
    if (t.sync) {
        QByteArray payload = be32(quint32(t.sync->size()));
        for (const quint32 number : *t.sync)
            payload += be32(number);
        table += fullBox("stss", payload);
    }
    // After version and flags, mdhd holds the creation time, the modification time, the time scale
    // and the duration, so the scale must stay the third word. In hdlr the handler type follows
    // one reserved word and is itself followed by twelve reserved bytes.
    const QByteArray media = fullBox("mdhd", be32(0) + be32(0) + be32(t.scale) + be32(0))
        + fullBox("hdlr", be32(0) + QByteArray(t.handler, 4) + QByteArray(12, '\0')) + box("minf", box("stbl", table));
    QByteArray edits;
    if (!t.edits.isEmpty()) {
        QByteArray payload = be32(quint32(t.edits.size()));
        // Each edit ends with its playback rate as a 16.16 fixed-point number; 0x00010000 is
        // normal speed. A media time of -1 marks an empty edit, during which nothing is shown.
        for (const auto &[duration, mediaTime] : t.edits)
            payload += be32(duration) + be32(quint32(mediaTime)) + be32(0x00010000);
        edits = box("edts", fullBox("elst", payload));
    }
    return box("trak", edits + box("mdia", media));
}

// The movie's own time scale is 1000, so edit durations given in a Track are milliseconds whatever
// the scale of that track.
QByteArray movie(const QList<Track> &tracks)
{
    QByteArray body = fullBox("mvhd", be32(0) + be32(0) + be32(1000) + be32(0));
    for (const Track &t : tracks)
        body += trackBox(t);
    return box("moov", body);
}

// An H.264 clip with a key frame every ten frames at 25 a second, and B-frames.
QByteArray makeClip(const QString &path, bool indexFirst, int seconds = 2)
{
    // Without ffmpeg the result is an empty array, which callers take as the sign to skip their
    // test.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    QStringList args{"-hide_banner",
                     "-loglevel",
                     "error",
                     "-y",
                     "-f",
                     "lavfi",
                     "-i",
                     QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
                     "-c:v",
                     "libx264",
                     "-pix_fmt",
                     "yuv420p",
                     "-g",
                     "10",
                     "-keyint_min",
                     "10",
                     "-sc_threshold",
                     "0",
                     "-bf",
                     "2"};
    // By default ffmpeg writes the movie box after the media data, because its tables are known
    // only at the end. This flag makes it move the box to the front.
    if (indexFirst)
        args << "-movflags"
             << "+faststart";
    args << path;
    QProcess process;
    process.start(ffmpeg, args);
    process.waitForFinished(60000);
    QFile file(path);
    // A failed run and a file that can't be opened also end in an empty array, the same answer as
    // for a missing ffmpeg.
    return process.exitCode() == 0 && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The movie box of an MP4 file held whole in memory.
QByteArray movieOf(const QByteArray &file)
{
    qint64 offset = 0;
    // Walks the top-level boxes from header to header. Sixteen bytes are enough for either header
    // form: eight normally, sixteen when the size is a 64-bit one.
    while (offset + 8 <= file.size()) {
        const std::optional<Mp4Index::Box> box = Mp4Index::boxAt(file.mid(offset, 16));
        // A size of 0 is a valid header, meaning that the box runs to the end of the file. It has
        // to stop the walk here, since adding 0 to the offset would loop for ever.
        if (!box || box->size < 8)
            return {};
        if (box->type == "moov")
            return file.mid(offset, box->size);
        offset += box->size;
    }
    return {};
}

} // namespace

// A key frame's time is the sum of the durations before it, plus its composition offset, minus the
// media time where the edit list starts, plus any empty edit, all converted to milliseconds. With
// offsets of 80 and an edit starting at 80 the two cancel out, so frame 6 stays at 200.
TEST(Mp4IndexTest, KeyFrameTimesFollowTheTablesAndTheEditList)
{
    const QList<QPair<quint32, qint32>> tenOf40{{10, 40}};
    struct Case {
        const char *name;
        QList<Track> tracks;
        // No value means that the parser gives no list at all, which differs from a list without
        // entries.
        std::optional<QList<qint64>> expected;
    };
    // Three details are easy to lose in a change. A third of a second becomes 334, since 333 would
    // lie just before the frame. The list comes out sorted, and frame 50 of a ten-frame track is
    // dropped. An edit starting at 200 moves frame 6 to 0 and removes frame 1, which would be at
    // -200.
    const QList<Case> cases{
        {"plain", {Track{"vide", 1000, tenOf40, {}, QList<quint32>{1, 6}, {}}}, QList<qint64>{0, 200}},
        // B-frames: every frame shown 80 later, the edit list starting there.
        {"composition offsets",
         {Track{"vide", 1000, tenOf40, {{10, 80}}, QList<quint32>{1, 6}, {{400, 80}}}},
         QList<qint64>{0, 200}},
        // Half a second of nothing first (in the movie's units), media at 90 kHz.
        {"empty edit",
         {Track{"vide", 90000, {{10, 3600}}, {}, QList<quint32>{1, 6}, {{500, -1}, {400, 0}}}},
         QList<qint64>{500, 700}},
        {"rounded up", {Track{"vide", 3, {{3, 1}}, {}, QList<quint32>{1, 2}, {}}}, QList<qint64>{0, 334}},
        {"unordered table, one past the samples",
         {Track{"vide", 1000, tenOf40, {}, QList<quint32>{6, 50, 1}, {}}},
         QList<qint64>{0, 200}},
        // The edit list cuts the first key frame.
        {"cut by the edit list",
         {Track{"vide", 1000, tenOf40, {}, QList<quint32>{1, 6}, {{200, 200}}}},
         QList<qint64>{0}},
        {"sound first",
         {Track{"soun", 44100, {{100, 1024}}, {}, QList<quint32>{1}, {}},
          Track{"vide", 1000, tenOf40, {}, QList<quint32>{1, 3}, {}}},
         QList<qint64>{0, 80}},
        {"every frame a key frame", {Track{"vide", 1000, tenOf40, {}, std::nullopt, {}}}, std::nullopt},
        {"no video", {Track{"soun", 44100, {{100, 1024}}, {}, QList<quint32>{1}, {}}}, std::nullopt},
        {"no time scale", {Track{"vide", 0, tenOf40, {}, QList<quint32>{1}, {}}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mp4Index::keyFrameTimesMs(movie(c.tracks)), c.expected);
    }
}

TEST(Mp4IndexTest, BrokenBoxesGiveNothingAndNeverReadPastTheirBytes)
{
    // This movie has all four tables (times, offsets, key frames and edits), so cuts and random
    // damage can hit the code that reads each of them.
    const QByteArray good = movie({Track{"vide", 1000, {{10, 40}}, {{10, 80}}, QList<quint32>{1, 6}, {{400, 80}}}});
    // If the undamaged movie gave nothing, all the checks for an empty result below would pass
    // without proving anything.
    ASSERT_TRUE(Mp4Index::keyFrameTimesMs(good));
    // Cut anywhere, the box no longer matches its size.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_FALSE(Mp4Index::keyFrameTimesMs(good.left(length))) << length;
    // Not a movie box; a table that claims more entries than its box holds.
    QByteArray renamed = good;
    // The type stands behind the four size bytes, so replacing bytes 4 to 7 renames the box and
    // leaves its length right.
    renamed.replace(4, 4, "free");
    EXPECT_FALSE(Mp4Index::keyFrameTimesMs(renamed));
    QByteArray bloated = good;
    const qsizetype stss = bloated.indexOf("stss");
    // The match points at the type; four bytes of type and four of version and flags come before
    // the entry count. The new count would need 1 GiB of entries at four bytes each, in a box that
    // holds two.
    bloated.replace(stss + 8, 4, be32(0x10000000));
    EXPECT_FALSE(Mp4Index::keyFrameTimesMs(bloated));
    // Bytes changed at random: any answer, but no crash and no read past the box.
    QRandomGenerator random(44);
    // The generator's seed is fixed, so a round that fails comes back with the same bytes on the
    // next run.
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = good;
        for (int flips = 1 + random.bounded(4); flips > 0; --flips)
            damaged[random.bounded(damaged.size())] = char(random.bounded(256));
        // The answer itself is not checked, because a changed byte can still leave a readable
        // movie.
        [[maybe_unused]] const auto times = Mp4Index::keyFrameTimesMs(damaged);
    }

    struct Header {
        QByteArray bytes;
        std::optional<qint64> size;
        int headerSize;
    };
    // A size field of 1 announces a 64-bit size after the type: high word 1 and low word 16 give
    // 0x100000010. Refused are a size of 7, smaller than the header itself, a 64-bit size whose
    // bytes are absent, one with the top bit set, which would be negative as a qint64, and fewer
    // than eight bytes.
    for (const Header &h :
         {Header{be32(24) + "moov", 24, 8}, Header{be32(0) + "mdat", 0, 8},
          Header{be32(1) + "mdat" + be32(1) + be32(16), 0x100000010, 16}, Header{be32(7) + "free", std::nullopt, 0},
          Header{be32(1) + "mdat", std::nullopt, 0},
          Header{be32(1) + "mdat" + be32(0x80000000) + be32(0), std::nullopt, 0}, Header{"moo", std::nullopt, 0}}) {
        const std::optional<Mp4Index::Box> parsed = Mp4Index::boxAt(h.bytes);
        // An assertion, since the size is dereferenced below and must exist whenever the parser
        // returned a box.
        ASSERT_EQ(parsed.has_value(), h.size.has_value()) << h.bytes.toHex().constData();
        if (parsed) {
            EXPECT_EQ(parsed->size, *h.size);
            EXPECT_EQ(parsed->headerSize, h.headerSize);
        }
    }
}

TEST(Mp4IndexTest, AnEncodedClipsKeyFramesWithItsIndexFirstOrLast)
{
    QTemporaryDir dir;
    for (const bool indexFirst : {true, false}) {
        SCOPED_TRACE(indexFirst ? "index first" : "index last");
        const QByteArray clip = makeClip(dir.filePath("clip.mp4"), indexFirst);
        if (clip.isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
        // Ten frames at 25 a second last 400 ms. Two seconds are 50 frames, so the key frames are
        // frames 0, 10, 20, 30 and 40.
        EXPECT_EQ(Mp4Index::keyFrameTimesMs(movieOf(clip)), (QList<qint64>{0, 400, 800, 1200, 1600}));
    }
}

// Each case runs the server over a fake TDLib file and compares its movie box with the one movieOf
// cuts from the complete content. In the third case the last 100 bytes can't be downloaded; they
// belong to the movie box there, so the server must return nothing rather than a box with a gap.
TEST(Mp4IndexTest, TheServerReadsTheMovieBoxOnlyOnceTdlibHasDownloadedIt)
{
    QTemporaryDir dir;
    const QByteArray last = makeClip(dir.filePath("last.mp4"), false);
    if (last.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    const QByteArray first = makeClip(dir.filePath("first.mp4"), true);
    struct Case {
        const char *name;
        QByteArray content;
        qint64 failFrom; // TDLib never downloads from here on
        bool found;
    };
    for (const Case &c : {Case{"index first", first, first.size(), true}, Case{"index last", last, last.size(), true},
                          Case{"index last, not downloaded", last, last.size() - 100, false},
                          Case{"not an MP4", patternBytes(50000), 50000, false}}) {
        SCOPED_TRACE(c.name);
        WorldClient world(fakeTd());
        StreamedFile file(kFileId, c.content, dir.filePath("partial.bin"));
        file.failFrom = c.failFrom;
        file.install(world.fake);
        VideoStreamServer server(*world.client, kFileId);
        ASSERT_TRUE(awaitTask(server.start()));
        const std::optional<QByteArray> box = awaitTask(server.movieBox());
        ASSERT_EQ(box.has_value(), c.found);
        if (box) {
            EXPECT_EQ(*box, movieOf(c.content));
        }
        // The reads asked TDLib to download nothing beyond the first window.
        for (const FakeTdRequest &r : world.fake.requestsOf("downloadFile"))
            EXPECT_EQ(r.request["priority"].toInt(), 30);
    }
}

// The landing place is the last key frame at or before the target, provided that it is at most
// 2000 ms back and that a forward seek still moves forward. Otherwise the target is kept. From
// 12000, a seek to 10000 lands on 8000, exactly 2000 back, while 10001 is one too far and stays.
TEST(VideoSeekRulesTest, SeeksInAStreamLandOnTheKeyFrameBefore)
{
    const QList<qint64> keys{0, 1000, 2000, 2500, 8000};
    struct Case {
        qint64 target;
        qint64 current;
        qint64 lands;
    };
    // Duration 20 s.
    for (const Case &c : {Case{2400, 0, 2000}, Case{2000, 0, 2000}, Case{2999, 5000, 2500}, Case{900, 5000, 0},
                          // Forward, but the key frame is not past the current place.
                          Case{2400, 2100, 2400}, Case{2600, 2500, 2600},
                          // No key frame within 2 s before.
                          Case{7000, 0, 7000}, Case{10000, 12000, 8000}, Case{10001, 12000, 10001},
                          // The ends.
                          Case{0, 3000, 0}, Case{20000, 3000, 20000}}) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(VideoPlayer::keyFrameSeekTarget(keys, c.target, c.current, 20000), c.lands);
    }
    // With no key frames known, or none before the target, there is nothing to land on and the
    // seek is exact.
    EXPECT_EQ(VideoPlayer::keyFrameSeekTarget({}, 2400, 0, 20000), 2400);
    EXPECT_EQ(VideoPlayer::keyFrameSeekTarget({500}, 400, 0, 20000), 400);
}

// The clip has key frames every 400 ms from 0 to 3600. Streamed, 2500 lands on 2400. For 2700 the
// key frame before is 2400 again, where the player already is, so it seeks exactly. 4000 is the
// end of the video and is kept, although 3600 would be near enough.
TEST(VideoSeekRulesTest, AStreamedPlayerSeeksToKeyFramesAndALocalFileExactly)
{
    QTemporaryDir dir;
    const QByteArray clip = makeClip(dir.filePath("clip.mp4"), true, 4);
    if (clip.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "streamed");
        WorldClient world(fakeTd());
        StreamedFile file(kFileId, clip, dir.filePath("partial.mp4"));
        file.install(world.fake);
        // The whole file has to be there before the player starts, as that decides between playing
        // the local file and streaming.
        if (local) {
            ASSERT_TRUE(file.download(0, file.size()));
        }
        FakeDownloads downloads;
        auto engine = std::make_shared<FakeVideoEngine>();
        // Matches the four seconds of the clip, so that the seek to 4000 is a seek to the end.
        engine->duration = 4000;
        VideoPlayer player(VideoPlayer::Services{world.client.get(), &downloads, engine, world.prefs});
        player.setFileId(kFileId);
        player.start();
        ASSERT_TRUE(waitUntil([&] { return player.isReady(); }));
        EXPECT_EQ(player.isPlayingLocalFile(), local);
        // A streamed player can be ready before its key frames have been read. Seeking earlier
        // would give exact seeks and a different log.
        if (!local) {
            ASSERT_TRUE(waitUntil([&] { return player.keyFrames().has_value(); }));
        }
        engine->log.clear();
        player.seekTo(2500);
        player.seekTo(2700); // forward, from the key frame it landed on
        player.seekTo(4000);
        const QStringList expected = local ? QStringList{"seek 2500", "seek 2700", "seek 4000"}
                                           : QStringList{"seek 2400", "seek 2700", "seek 4000"};
        EXPECT_EQ(engine->log, expected);
    }
}
