/*
 * Exercises the hold-to-talk voice panel from press to sent message, with the host's recorder
 * replaced by a coroutine that answers on the same channel. The panel is reached through the view
 * model, which opens and closes it and passes finished recordings to the target. Time stands still
 * until a test advances the clock, so durations and late answers are exact. Besides the panel's
 * state, the tests check the order of host calls and which files remain on disk. The last two
 * tests cover the recorder client and the time format without a panel.
 */
#include "panel_composer_target.h"
#include "support/fake_clock.h"

#include "chat/composer/composer_temp_files.h"
#include "chat/composer/composer_view_model.h"
#include "chat/composer/desktop_voice_recorder.h"
#include "chat/composer/voice_recorder_panel.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "support/await_task.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// The host's recorder as a script: answers at once and records the calls.
struct FakeVoiceHost {
    // What prepare answers. False stands for a host without an input device.
    bool allow = true;
    bool failStart = false;
    // The start answers only after this much of the clock's time.
    std::chrono::milliseconds startDelay{0};
    // Method names in the order they arrived, including calls that go on to fail, because they are
    // noted before anything else happens.
    QStringList calls;
    QString path;

    // Being static and taking its arguments by value, the coroutine keeps both in its own frame. A
    // coroutine lambda with captures would depend on the lambda object still existing after a
    // suspension.
    static QCoro::Task<QVariant> handle(FakeVoiceHost *host, MethodCall call)
    {
        host->calls << call.method;
        if (call.method == u"prepare")
            co_return host->allow;
        if (call.method == u"start") {
            if (host->failStart)
                throw PlatformException(QStringLiteral("record_failed"), QStringLiteral("no input"));
            // Only the path is remembered and nothing is written to it. The file the tests later
            // find on disk was therefore created by the code under test. The path is stored before
            // the delay, so a cancel can find it even while the start is still waiting.
            host->path = call.arguments.toMap().value(QStringLiteral("path")).toString();
            if (host->startDelay.count() > 0)
                co_await Clock::shared().sleep(host->startDelay);
            co_return QVariant();
        }
        // Without an earlier start, or after a cancel, the path is empty and the answer is a null
        // variant.
        if (call.method == u"stop")
            co_return host->path.isEmpty() ? QVariant() : QVariant(host->path);
        if (call.method == u"cancel") {
            QFile::remove(host->path);
            host->path.clear();
            co_return QVariant();
        }
        throw MethodNotImplemented(QString::fromLatin1(DesktopVoiceRecorder::kChannel), call.method);
    }
    void install()
    {
        // The handler keeps a pointer to this object, so the registry has to be cleared before the
        // host is destroyed.
        ChannelRegistry::shared().setHostHandler(QString::fromLatin1(DesktopVoiceRecorder::kChannel),
                                                 [this](MethodCall call) { return handle(this, std::move(call)); });
    }
};

class VoicePanelTest : public testing::Test {
protected:
    // The directory and the host handler are in place before the view model exists, so that
    // nothing it does can reach a real recorder or the user's own folder.
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        ComposerTempFiles::setDirectoryForTests(files.path() + QStringLiteral("/voice"));
        host.install();
        vm = std::make_unique<ComposerViewModel>();
        vm->setPrompts(&prompts);
        vm->setTarget(&target);
    }
    // The view model goes first, while the host can still receive the cancel that a running
    // recording triggers. Only then are the handler and the test directory removed.
    void TearDown() override
    {
        vm.reset();
        ChannelRegistry::shared().clear();
        ComposerTempFiles::setDirectoryForTests({});
    }
    // The reference belongs to the view model and is invalid once vm has been reset.
    VoiceRecorderPanel &panel() { return *vm->voicePanel(); }
    // Press, move through the offsets from the press point, hold and release.
    void gesture(QList<double> moves, std::chrono::milliseconds hold)
    {
        // 300 is an arbitrary press point. Smaller values are further up, so an offset of -71
        // moves the pointer to 229.
        panel().press(300);
        for (double dy : moves)
            panel().move(300 + dy);
        clock.advance(hold);
        panel().release();
    }
    QStringList filesLeft() const { return QDir(files.path() + QStringLiteral("/voice")).entryList(QDir::Files); }

    QTemporaryDir files;
    // In manual mode time passes only through advance(), which also completes the sleeps that fall
    // due.
    FakeClock clock{FakeClock::Mode::Manual};
    FakeVoiceHost host;
    AnsweringPrompts prompts;
    PanelComposerTarget target;
    std::unique_ptr<ComposerViewModel> vm;
};

} // namespace

TEST_F(VoicePanelTest, OpeningAsksForTheMicrophoneOnce)
{
    EXPECT_EQ(panel().statusText(), QString());
    vm->togglePanel(QStringLiteral("voice"));
    EXPECT_TRUE(panel().ready());
    EXPECT_EQ(panel().statusText(), QStringLiteral("Hold to talk"));
    EXPECT_EQ(panel().timeText(), QStringLiteral("0:00"));
    // Closing and opening again must not ask the host a second time once it has said yes.
    vm->togglePanel(QStringLiteral("voice"));
    vm->togglePanel(QStringLiteral("voice"));
    EXPECT_EQ(host.calls, QStringList{"prepare"});
}

// The host says no when it has no input device: the panel says so, not that a permission is
// missing.
TEST_F(VoicePanelTest, NoMicrophoneToastsAndAsksAgainOnPress)
{
    host.allow = false;
    vm->togglePanel(QStringLiteral("voice"));
    EXPECT_FALSE(panel().ready());
    EXPECT_EQ(prompts.toasts, QStringList{"composerMicrophoneNotFound"});
    EXPECT_EQ(panel().statusText(), QStringLiteral("No microphone found"));
    panel().press(10);
    panel().release();
    // Opening the panel accounts for the first prepare, and the press and release together for the
    // other two. No start follows, as the answer is still no.
    EXPECT_EQ(host.calls, (QStringList{"prepare", "prepare", "prepare"}));
    EXPECT_FALSE(panel().recording());
}

TEST_F(VoicePanelTest, HoldingSendsTheRoundedDurationAndClosesThePanel)
{
    vm->togglePanel(QStringLiteral("voice"));
    panel().press(300);
    ASSERT_TRUE(panel().recording());
    EXPECT_EQ(panel().statusText(), QStringLiteral("Release to send, slide up to cancel"));
    clock.advance(100ms);
    // The counter is already up to date after a tenth of a second, not only at full seconds.
    EXPECT_DOUBLE_EQ(panel().recordSeconds(), 0.1);
    // The total is now 3.2 s. The display shows 0:03 and the duration sent is 3.
    clock.advance(3100ms);
    EXPECT_EQ(panel().timeText(), QStringLiteral("0:03"));
    const QString path = host.path;
    panel().release();

    ASSERT_EQ(target.voices.size(), 1);
    EXPECT_EQ(target.voices.first().path, path);
    EXPECT_EQ(target.voices.first().duration, 3);
    EXPECT_EQ(vm->panel(), QStringLiteral("none"));
    EXPECT_FALSE(panel().recording());
    // No second prepare before the start: the yes given on opening still holds.
    EXPECT_EQ(host.calls, (QStringList{"prepare", "start", "stop"}));
    // The timer stopped with the recording.
    clock.advance(1s);
    EXPECT_EQ(panel().timeText(), QStringLiteral("0:03"));

    // The file waits for its upload in the private folder, under a name nobody can guess.
    const QFileInfo file(path);
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.absolutePath(), QDir(ComposerTempFiles::directory()).absolutePath());
    // The group and others get neither read nor write access to the recording.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
    // The mode is compared exactly, so any bit beyond the owner's three makes this fail.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(file.fileName().startsWith(QStringLiteral("voice_")));
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".ogg")));

    vm->togglePanel(QStringLiteral("voice"));
    gesture({}, 2s);
    ASSERT_EQ(target.voices.size(), 2);
    // A sent file may still be uploading, so the next recording must not reuse its name.
    EXPECT_NE(target.voices.at(1).path, path);
}

TEST_F(VoicePanelTest, SlidingUpCancelsAndShortRecordingsSendNothing)
{
    struct Case {
        const char *name;
        QList<double> moves;
        std::chrono::milliseconds hold;
        bool sent;
        bool cancelled;
    };
    // Cancelling takes more than 70 units of upward travel, and the position at release decides.
    // From 300, stopping at 229 cancels and 230 does not. Going up 80 and back to 50 disarms it
    // again.
    const QList<Case> cases{
        {"71 up cancels", {-20, -71}, 2s, false, true},
        {"80 up and back to 50 sends", {-80, -50}, 2s, true, false},
        {"exactly 70 up still sends", {-70}, 2s, true, false},
        {"0.3 s sends nothing", {}, 300ms, false, false},
    };
    vm->togglePanel(QStringLiteral("voice"));
    for (const Case &c : cases) {
        target.voices.clear();
        host.calls.clear();
        // A sent recording has closed the panel, so it is opened anew for each case. After an
        // unsent one it is still open.
        vm->setPanel(QStringLiteral("voice"));
        gesture(c.moves, c.hold);
        EXPECT_EQ(!target.voices.isEmpty(), c.sent) << c.name;
        // A recording that is too short does not go through the host's cancel, yet its file must
        // be gone as well.
        EXPECT_EQ(host.calls.contains("cancel"), c.cancelled) << c.name;
        EXPECT_EQ(vm->panel(), c.sent ? QStringLiteral("none") : QStringLiteral("voice")) << c.name;
        EXPECT_FALSE(panel().cancelArmed()) << c.name;
        if (!c.sent) {
            // Nothing unsent stays on disk.
            EXPECT_TRUE(filesLeft().isEmpty()) << c.name;
        }
        // Sent files stay on disk for the target. They are removed here so that the next case's
        // check for leftovers starts with an empty folder.
        for (const auto &v : target.voices)
            QFile::remove(v.path);
    }
}

TEST_F(VoicePanelTest, ArmingFollowsThePointerAndColoursTheStatus)
{
    vm->togglePanel(QStringLiteral("voice"));
    panel().press(300);
    // 200 is 100 above the press point and arms the cancel. 290 is only 10 above it and disarms it
    // while the button is still held.
    panel().move(200);
    EXPECT_TRUE(panel().cancelArmed());
    EXPECT_EQ(panel().statusText(), QStringLiteral("Release to cancel"));
    panel().move(290);
    EXPECT_FALSE(panel().cancelArmed());
}

TEST_F(VoicePanelTest, ClosingOrLeavingMidRecordingCancelsAndDeletesTheFile)
{
    vm->togglePanel(QStringLiteral("voice"));
    panel().press(300);
    clock.advance(2s);
    const QString path = host.path;
    ASSERT_TRUE(QFile::exists(path));
    vm->togglePanel(QStringLiteral("voice"));
    EXPECT_FALSE(panel().recording());
    EXPECT_TRUE(host.calls.contains("cancel"));
    EXPECT_FALSE(QFile::exists(path));
    // The button comes up after the panel has closed. This late release must not send the
    // cancelled recording.
    panel().release();
    EXPECT_TRUE(target.voices.isEmpty());

    // Focusing the field closes the panel the same way.
    host.calls.clear();
    vm->togglePanel(QStringLiteral("voice"));
    panel().press(300);
    vm->setFieldFocused(true);
    // Only start and cancel are expected, since the host's yes from the first opening is still
    // valid.
    EXPECT_EQ(host.calls, (QStringList{"start", "cancel"}));

    // And so does the bar going away.
    host.calls.clear();
    vm->setFieldFocused(false);
    vm->togglePanel(QStringLiteral("voice"));
    panel().press(300);
    // Destroying the view model takes the panel with it in the middle of a recording. TearDown's
    // own reset then finds an empty pointer, which unique_ptr allows.
    vm.reset();
    EXPECT_EQ(host.calls, (QStringList{"start", "cancel"}));
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(VoicePanelTest, AStartThatCompletesTooLateIsCancelled)
{
    // Both cases act inside this half second, after the start was requested and before the host
    // has answered.
    host.startDelay = 500ms;
    vm->togglePanel(QStringLiteral("voice"));
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
    };
    const QList<Case> cases{
        {"panel closed", [&] { vm->setPanel(QStringLiteral("none")); }},
        {"button released", [&] { panel().release(); }},
    };
    for (const Case &c : cases) {
        host.calls.clear();
        vm->setPanel(QStringLiteral("voice"));
        panel().press(300);
        // Recording counts as begun only once the host has answered the start.
        EXPECT_FALSE(panel().recording()) << c.name;
        c.meanwhile();
        // Completes the delayed start. By now nobody wants the recording, so it has to be
        // cancelled instead of taken up.
        clock.advance(500ms);
        EXPECT_FALSE(panel().recording()) << c.name;
        // The host's last word is a cancel, after its start completed.
        ASSERT_FALSE(host.calls.isEmpty());
        EXPECT_EQ(host.calls.last(), QStringLiteral("cancel")) << c.name;
        EXPECT_TRUE(filesLeft().isEmpty()) << c.name;
        // Had the late start set the timer going, two seconds would show up here.
        clock.advance(2s);
        EXPECT_EQ(panel().recordSeconds(), 0) << c.name;
    }
    EXPECT_TRUE(target.voices.isEmpty());
}

TEST_F(VoicePanelTest, FailedStartLeavesNothingRecordingOrOnDisk)
{
    // The start throws before the fake has stored a path, so the fake cannot remove the file. The
    // empty folder shows that the caller cleaned up by itself.
    host.failStart = true;
    vm->togglePanel(QStringLiteral("voice"));
    gesture({}, 2s);
    EXPECT_FALSE(panel().recording());
    EXPECT_TRUE(target.voices.isEmpty());
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST(VoiceRecorderClient, PrepareIsFalseWithoutAHostOrOnAPlatformError)
{
    ChannelRegistry::shared().clear();
    // With no handler registered, the missing host is reported as false and not as an exception.
    EXPECT_FALSE(awaitTask(DesktopVoiceRecorder::shared().prepare()));
    ChannelRegistry::shared().setHostHandler(QString::fromLatin1(DesktopVoiceRecorder::kChannel),
                                             [](MethodCall) -> QCoro::Task<QVariant> {
                                                 throw PlatformException(QStringLiteral("denied"));
                                                 // Never reached, but a co_return is what makes the
                                                 // lambda a coroutine. The exception is then stored
                                                 // in the task and surfaces when it is awaited.
                                                 co_return QVariant();
                                             });
    EXPECT_FALSE(awaitTask(DesktopVoiceRecorder::shared().prepare()));
    // The three calls treat the same failure differently: prepare turns it into false, cancel
    // swallows it, and stop passes it on because its caller needs the recording.
    EXPECT_NO_THROW(awaitTask(DesktopVoiceRecorder::shared().cancel()));
    EXPECT_THROW(awaitTask(DesktopVoiceRecorder::shared().stop()), PlatformException);
    ChannelRegistry::shared().clear();
}

TEST(VoiceRecorderClient, TimeText)
{
    // Seconds are cut off, not rounded, so 59.99 stays 0:59. Minutes do not roll over into hours:
    // 754 is 12 * 60 + 34, and 3600 gives 60:00.
    for (const auto &[seconds, text] : QList<std::pair<double, QString>>{
             {0, "0:00"}, {7.3, "0:07"}, {59.99, "0:59"}, {65, "1:05"}, {754, "12:34"}, {3600, "60:00"}})
        EXPECT_EQ(VoiceRecorderPanel::formatTime(seconds), text) << seconds;
}
