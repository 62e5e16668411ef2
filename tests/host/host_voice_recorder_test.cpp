#include "channel_call.h"

#include "host_voice_recorder.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A capture that writes a marker into its file and records what the host asked.
struct CaptureLog {
    QStringList events;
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
    CaptureLog *m_log;
    bool m_recording = false;
};

class HostVoiceRecorderTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto recorder = std::make_shared<HostVoiceRecorder>([this] { return std::make_unique<FakeCapture>(&log); },
                                                            [this] { return inputAvailable; });
        ChannelRegistry::shared().setHostHandler(HostVoiceRecorder::kName, HostVoiceRecorder::handler(recorder));
    }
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
    inputAvailable = false;
    EXPECT_EQ(call("prepare"), QVariant(false));
    for (const char *method : {"pause", "Start", ""}) {
        const auto f = failure(method);
        ASSERT_TRUE(f) << method;
        EXPECT_TRUE(f->notImplemented) << method;
    }
}

TEST_F(HostVoiceRecorderTest, StartNeedsAPath)
{
    for (const QVariant &arguments : {QVariant(), QVariant(QStringLiteral("/tmp/x.ogg")), QVariant(QVariantMap{}),
                                      QVariant(QVariantMap{{"path", ""}}), QVariant(QVariantMap{{"path", 7}})}) {
        const auto f = failure("start", arguments);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->code, QStringLiteral("invalid_arguments"));
        EXPECT_EQ(f->message, QStringLiteral("path is required"));
    }
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(HostVoiceRecorderTest, StopAnswersTheLastFileUntilCancelled)
{
    EXPECT_FALSE(call("stop").isValid());
    const QString a = file("a.ogg");
    EXPECT_FALSE(call("start", at(a)).isValid());
    EXPECT_EQ(call("stop"), QVariant(a));
    EXPECT_EQ(call("stop"), QVariant(a));
    EXPECT_EQ(log.events, (QStringList{"start " + a, "stop"}));
    ASSERT_TRUE(QFile::exists(a));

    EXPECT_FALSE(call("cancel").isValid());
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(call("stop").isValid());
    EXPECT_FALSE(call("cancel").isValid());
}

TEST_F(HostVoiceRecorderTest, ASecondStartEndsTheFirstRecording)
{
    const QString a = file("a.ogg");
    const QString b = file("b.ogg");
    call("start", at(a));
    call("start", at(b));
    EXPECT_EQ(log.events, (QStringList{"start " + a, "stop", "start " + b}));
    EXPECT_EQ(call("stop"), QVariant(b));
    EXPECT_TRUE(QFile::exists(a));
}

TEST_F(HostVoiceRecorderTest, AFailedStartReportsNoFileToStop)
{
    call("start", at(file("a.ogg")));
    call("stop");
    log.failWith = QStringLiteral("device busy");
    const auto f = failure("start", at(file("b.ogg")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, QStringLiteral("record_failed"));
    EXPECT_EQ(f->message, QStringLiteral("device busy"));
    EXPECT_FALSE(call("stop").isValid());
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
    QTest::qWait(1000);
    awaitTask(capture.stop());
    QFile recorded(path);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_GT(recorded.size(), 0);
}
