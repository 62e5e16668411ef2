/*
 * Voice recording is tested here at three levels: the host channel with a fake capture behind it,
 * the Qt capture on the machine's own audio input, and the encoder fed with a generated tone. The
 * channel tests register a handler in the shared ChannelRegistry, send calls by method name and
 * compare the answers with an event log that the fixture and its fakes share. The other two write
 * audio files and read them back through libavformat, so the result is judged by a reader
 * independent of the code that wrote it.
 */
#include "channel_call.h"

#include "host_voice_recorder.h"
#include "qt_voice_capture.h"
#include "support/await_task.h"
#include "voice_note_encoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// A capture that writes a marker into its file and records what the host asked.
struct CaptureLog {
    QStringList events;
    // While set, start() logs the attempt and returns this text before it creates a file or marks
    // itself as recording.
    std::optional<QString> failWith;
};

class FakeCapture : public VoiceCapture {
public:
    explicit FakeCapture(CaptureLog *log) : m_log(log) {}
    QCoro::Task<std::optional<QString>> start(QString path) override
    {
        m_log->events << QStringLiteral("start ") + path;
        if (m_log->failWith)
            co_return m_log->failWith;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // A few bytes are enough, because the channel tests ask only whether the file exists.
        file.write("OggS");
        m_recording = true;
        co_return std::nullopt;
    }
    QCoro::Task<> stop() override
    {
        m_log->events << QStringLiteral("stop");
        m_recording = false;
        co_return;
    }
    bool isRecording() const override { return m_recording; }

private:
    // Borrowed from the fixture, which has to outlive the fake.
    CaptureLog *m_log;
    bool m_recording = false;
};

class HostVoiceRecorderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both lambdas read the fixture when they are called, so a test can change inputAvailable
        // or log.failWith after SetUp and the next call sees it.
        auto recorder = std::make_shared<HostVoiceRecorder>([this] { return std::make_unique<FakeCapture>(&log); },
                                                            [this] { return inputAvailable; });
        ChannelRegistry::shared().setHostHandler(HostVoiceRecorder::kName, HostVoiceRecorder::handler(recorder));
    }
    // The registered lambdas capture this fixture, so the registry is cleared while the fixture
    // still exists.
    void TearDown() override { ChannelRegistry::shared().clear(); }

    QVariant call(const char *method, const QVariant &arguments = {})
    {
        return callHost(HostVoiceRecorder::kName, QString::fromLatin1(method), arguments);
    }
    std::optional<CallFailure> failure(const char *method, const QVariant &arguments = {})
    {
        return callFailure(HostVoiceRecorder::kName, QString::fromLatin1(method), arguments);
    }
    QString file(const char *name) const { return dir.path() + u'/' + QLatin1StringView(name); }
    static QVariantMap at(const QString &path) { return {{QStringLiteral("path"), path}}; }

    QTemporaryDir dir;
    CaptureLog log;
    bool inputAvailable = true;
};

} // namespace

TEST_F(HostVoiceRecorderTest, AnswersSupportPermissionAndNothingElse)
{
    EXPECT_EQ(call("isSupported"), QVariant(true));
    EXPECT_EQ(call("prepare"), QVariant(true));
    // No new handler is registered, so the changed answer shows that availability is asked again
    // on each prepare.
    inputAvailable = false;
    EXPECT_EQ(call("prepare"), QVariant(false));
    // "Start" checks that method names are case-sensitive, and the empty name that it gets the
    // same answer as an unknown one.
    for (const char *method : {"pause", "waveform", "Start", ""}) {
        const auto f = failure(method);
        ASSERT_TRUE(f) << method;
        EXPECT_TRUE(f->notImplemented) << method;
    }
}

TEST_F(HostVoiceRecorderTest, StartNeedsAPath)
{
    // In turn: no arguments, a bare string instead of a map, a map without the key, an empty path,
    // and a number. QVariant would convert 7 to "7", so the handler has to check the type and not
    // just convert.
    for (const QVariant &arguments : {QVariant(), QVariant(QStringLiteral("/tmp/x.ogg")), QVariant(QVariantMap{}),
                                      QVariant(QVariantMap{{"path", ""}}), QVariant(QVariantMap{{"path", 7}})}) {
        const auto f = failure("start", arguments);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->code, QStringLiteral("invalid_arguments"));
        EXPECT_EQ(f->message, QStringLiteral("path is required"));
    }
    // The refusal comes before the capture is reached, so not even a failed attempt is logged.
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(HostVoiceRecorderTest, StopAnswersTheLastFileUntilCancelled)
{
    // With nothing recorded yet, stop answers an invalid QVariant and no error.
    EXPECT_FALSE(call("stop").isValid());
    const QString a = file("a.ogg");
    EXPECT_FALSE(call("start", at(a)).isValid());
    EXPECT_EQ(call("stop"), QVariant(a));
    // The second stop repeats the path without reaching the capture; the log below holds a single
    // "stop".
    EXPECT_EQ(call("stop"), QVariant(a));
    EXPECT_EQ(log.events, (QStringList{"start " + a, "stop"}));
    ASSERT_TRUE(QFile::exists(a));

    EXPECT_FALSE(call("cancel").isValid());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(call("stop").isValid());
    // Cancel has already forgotten the path, so another one has nothing to delete and still
    // succeeds.
    EXPECT_FALSE(call("cancel").isValid());
}

TEST_F(HostVoiceRecorderTest, ASecondStartEndsTheFirstRecording)
{
    const QString a = file("a.ogg");
    const QString b = file("b.ogg");
    call("start", at(a));
    call("start", at(b));
    // The order matters: the first capture is stopped before the second one starts. Its file
    // stays, unlike after a cancel.
    EXPECT_EQ(log.events, (QStringList{"start " + a, "stop", "start " + b}));
    EXPECT_EQ(call("stop"), QVariant(b));
    EXPECT_TRUE(QFile::exists(a));
}

TEST_F(HostVoiceRecorderTest, AFailedStartKeepsItsPathForStopAndCancel)
{
    call("start", at(file("a.ogg")));
    call("stop");
    // Set only after a.ogg was recorded, so the stop below can tell whether the failed path
    // replaced the earlier one.
    log.failWith = QStringLiteral("device busy");
    const QString b = file("b.ogg");
    const auto f = failure("start", at(b));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, QStringLiteral("record_failed"));
    EXPECT_EQ(f->message, QStringLiteral("device busy"));
    // The failed attempt's file is the last one: stop names it and cancel removes what it left.
    EXPECT_EQ(call("stop"), QVariant(b));
    // The fake writes nothing when it fails, so the test creates the leftover file for cancel to
    // remove.
    QFile left(b);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    EXPECT_FALSE(call("cancel").isValid());
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_FALSE(call("stop").isValid());
}

struct AudioProbe {
    QString codec;
    int channels = 0;
    double seconds = 0;
};

// What libavformat reads back from the file.
static std::optional<AudioProbe> probeAudio(const QString &path)
{
    AVFormatContext *format = nullptr;
    // On failure libavformat frees the context itself, so there is nothing to close on this path.
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<AudioProbe> out;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVCodecParameters *par = format->streams[0]->codecpar;
        // The container's duration counts in units of 1/AV_TIME_BASE second, so 1500000 becomes
        // 1.5. An unknown duration is not positive and becomes 0, which fails the length checks.
        out = AudioProbe{QString::fromLatin1(avcodec_get_name(par->codec_id)), par->ch_layout.nb_channels,
                         format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0};
    }
    avformat_close_input(&format);
    return out;
}

TEST(QtVoiceCaptureTest, RecordsFromTheDefaultInput)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/voice.ogg");
    QtVoiceCapture capture;
    if (!QtVoiceCapture::inputAvailable()) {
        // Without an input the start fails plainly instead of pretending to record.
        const std::optional<QString> failure = awaitTask(capture.start(path));
        ASSERT_TRUE(failure);
        EXPECT_FALSE(capture.isRecording());
        GTEST_SKIP() << "no audio input on this machine; the real recording is not tried";
    }
    const std::optional<QString> failure = awaitTask(capture.start(path));
    ASSERT_FALSE(failure) << failure->toStdString();
    // qWait keeps the event loop running while audio arrives. One second of waiting against the
    // 0.5 s limit below leaves room for a slow device start.
    QTest::qWait(1000);
    awaitTask(capture.stop());
    const auto probe = probeAudio(path);
    ASSERT_TRUE(probe) << "not a readable audio file";
    EXPECT_EQ(probe->codec, QStringLiteral("opus"));
    EXPECT_GT(probe->seconds, 0.5);
}

TEST(VoiceNoteEncoderTest, WritesOggOpusOfTheFedLength)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tone.ogg");
    VoiceNoteEncoder encoder;
    ASSERT_FALSE(encoder.open(path));
    // 1.5 s of a 440 Hz tone, fed in uneven pieces.
    QByteArray pcm;
    for (int i = 0; i < VoiceNoteEncoder::kSampleRate * 3 / 2; ++i) {
        const qint16 sample = qint16(8000 * std::sin(2 * M_PI * 440 * i / VoiceNoteEncoder::kSampleRate));
        // Low byte first, whatever the machine's byte order: 8000 is 0x1F40 and goes in as 40 1F.
        pcm.append(char(sample & 0xff)).append(char((sample >> 8) & 0xff));
    }
    // Steps of 6002 bytes, which is 3001 whole 16-bit samples, so no sample is split. The odd
    // count keeps the pieces from lining up with round frame sizes, and mid() shortens the last
    // one.
    for (qsizetype at = 0; at < pcm.size(); at += 3001 * 2)
        ASSERT_FALSE(encoder.write(pcm.mid(at, 3001 * 2)));
    // The encoder's calls return something only on an error. The file is probed after finish(),
    // once the encoder has closed.
    ASSERT_FALSE(encoder.finish());
    EXPECT_FALSE(encoder.isOpen());

    const auto probe = probeAudio(path);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->codec, QStringLiteral("opus"));
    EXPECT_EQ(probe->channels, 1);
    // The tolerance leaves room for the codec's padding at the ends.
    EXPECT_NEAR(probe->seconds, 1.5, 0.1);

    // A folder that is not there is an error, not a silent empty recording.
    EXPECT_TRUE(encoder.open(dir.path() + QStringLiteral("/missing/x.ogg")));
    // The failed open leaves the encoder closed, and writing to it then has to report an error
    // too.
    EXPECT_TRUE(encoder.write(pcm));
}
