/*
 * Runs the PulseAudio backend against a private sound server, so real streams are tested without
 * sound hardware. The call plays into one null sink and hears the monitor of the other, and a
 * Probe on a second backend is connected the opposite way round. A tone sent from either side must
 * therefore be measured at the other. The server object has to exist before any stream is opened,
 * since it points this process at its socket; where it cannot start, the test is skipped.
 */
#include "desktop_audio_io.h"
#include "pulse_audio_duplex_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// A private sound server with two null sinks, "call_out" (what the call plays) and
// "call_in" (what the call hears, through its monitor), for this test program only.
class NullSinkServer {
public:
    // Any step that fails leaves m_ready false and the reason in m_why, and callers check ready()
    // before they open streams.
    NullSinkServer()
    {
        const QString binary = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (binary.isEmpty() || !m_dir.isValid()) {
            m_why = QStringLiteral("no pulseaudio program here");
            return;
        }
        m_socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A home and runtime directory of its own keeps the server away from the user's settings
        // and from a sound server that is already running.
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        QFile script(m_dir.filePath(QStringLiteral("server.pa")));
        if (!script.open(QIODevice::WriteOnly)) {
            m_why = QStringLiteral("cannot write the server's script");
            return;
        }
        // The socket module is loaded last, so once the socket exists both sinks do too. Anonymous
        // access lets clients connect without a shared cookie.
        script.write("load-module module-null-sink sink_name=call_out rate=48000\n"
                     "load-module module-null-sink sink_name=call_in rate=48000\n"
                     "set-default-sink call_out\n"
                     "load-module module-native-protocol-unix auth-anonymous=1 socket="
                     + m_socket.toLocal8Bit() + "\n");
        script.close();
        // -n leaves out the default script, --daemonize=no keeps the server a child that the
        // destructor can stop, and the idle time of -1 keeps it from exiting between streams.
        m_server.start(binary,
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--use-pid-file=false"), QStringLiteral("--file=") + script.fileName()});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits up to 30 s for the socket, but stops early if the program exits.
        // waitForFinished(50) serves as the pause and keeps the process state current.
        while (!QFileInfo::exists(m_socket) && std::chrono::steady_clock::now() < deadline
               && m_server.state() != QProcess::NotRunning)
            m_server.waitForFinished(50);
        if (!QFileInfo::exists(m_socket)) {
            m_why = QStringLiteral("pulseaudio did not start: ") + QString::fromLocal8Bit(m_server.readAll());
            return;
        }
        // PulseAudio clients in this process read this variable when they connect, so later
        // backends reach the private server.
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
        m_ready = true;
    }
    ~NullSinkServer()
    {
        // Asks the server to end, and kills it after 10 s. The last wait makes sure it is gone
        // before its directory is removed.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished();
        }
    }
    bool ready() const { return m_ready; }
    QString why() const { return m_why; }

private:
    // Declared first and so destroyed last: the socket and script stay in place until the server
    // object is gone.
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_socket;
    QString m_why;
    bool m_ready = false;
};

// The other end of the wire: hears call_out's monitor and can play a tone into call_in.
class Probe final : public AudioDuplexSink {
public:
    // Keeps the loudest block's level so far, so that a tone heard between two polls of the test
    // is not missed.
    void renderCapture(const float *samples, std::size_t frames, int) override
    {
        double sum = 0;
        for (std::size_t i = 0; i < frames; ++i)
            sum += double(samples[i]) * samples[i];
        heard = std::max(heard.load(), std::sqrt(sum / double(frames)));
    }
    void renderPlayback(float *samples, std::size_t frames, int) override
    {
        // The phase advances during silence too, so the tone follows the stream's own time. An
        // amplitude of 0.3 has an rms of about 0.21.
        for (std::size_t i = 0; i < frames; ++i, ++m_phase)
            samples[i] = playing ? 0.3f * std::sin(2.0 * M_PI * 440.0 * double(m_phase) / 48000.0) : 0.0f;
    }
    // Atomic because the audio callbacks use these two while the test reads and sets them.
    std::atomic<double> heard{0};
    std::atomic<bool> playing{false};

private:
    uint64_t m_phase = 0;
};

// Ten periods of 1000 Hz, 48 samples each. The caller keeps the phase, so one block joins the next
// without a jump.
std::vector<int16_t> toneBlock(uint64_t &phase)
{
    std::vector<int16_t> block(480);
    for (int16_t &s : block)
        s = static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * 1000.0 * double(phase++) / 48000.0));
    return block;
}

// Level of 16-bit samples, two bytes each. The data must not be empty, since the sum is divided by
// the sample count.
double rmsOf(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const int16_t *>(pcm.constData());
    double sum = 0;
    for (int i = 0; i < pcm.size() / 2; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / (pcm.size() / 2));
}

} // namespace

TEST(PulseAudioDuplex, PlaysAndCapturesThroughNullSinks)
{
    // Declared before the streams, so it is destroyed after them.
    NullSinkServer server;
    if (!server.ready())
        GTEST_SKIP() << "no null sink could be started: " << server.why().toStdString();

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> stamps;
    double loudest = 0;
    std::atomic<bool> sendTone{true};
    uint64_t phase = 0;
    DesktopAudioIO io{DesktopAudioIO::Environment{[] {
                                                      return std::make_unique<PulseAudioDuplexBackend>(
                                                          QStringLiteral("call_out"),
                                                          QStringLiteral("call_in.monitor"));
                                                  },
                                                  {},
                                                  {}}};
    io.setOnCapturePcm([&](const QByteArray &pcm, int64_t ts) {
        // 960 bytes are 480 mono samples of 16 bits, 10 ms at 48 kHz.
        ASSERT_EQ(pcm.size(), 960);
        // Remote audio arrives as the call goes: one 10 ms block for each frame sent.
        if (sendTone) {
            const auto block = toneBlock(phase);
            io.enqueuePlaybackPcm(reinterpret_cast<const char *>(block.data()), 960);
        }
        // Guards stamps and loudest, which the test also reads. The lock is taken after the
        // playback call, so it is not held during it.
        std::lock_guard lock(mutex);
        stamps.push_back(ts);
        loudest = std::max(loudest, rmsOf(pcm));
        changed.notify_all();
    });
    ASSERT_TRUE(io.startWithSampleRate(48000, 1)) << "the duplex streams did not open";
    EXPECT_EQ(io.backendName(), QStringLiteral("PulseAudio"));

    Probe probe;
    // Plays into the sink whose monitor the call captures, and captures the monitor of the sink
    // the call plays into.
    PulseAudioDuplexBackend probeBackend(QStringLiteral("call_in"), QStringLiteral("call_out.monitor"));
    ASSERT_TRUE(probeBackend.start(48000, &probe));

    // The call's tone reaches its sink.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The call's tone has an amplitude of 8000, an rms of about 0.17 of full scale, so 0.05 leaves
    // room for a lower volume.
    while (probe.heard < 0.05 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(probe.heard, 0.05) << "the played tone was not heard on call_out's monitor";

    // The probe's tone reaches the call's capture once the call itself falls silent.
    sendTone = false;
    probe.playing = true;
    {
        std::unique_lock lock(mutex);
        // Forgets the levels of earlier frames, so that only audio captured from here on can
        // satisfy the wait. The probe's tone would be near 6950 in 16-bit samples, well above
        // 1000.
        loudest = 0;
        changed.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(60),
                           [&] { return loudest > 1000.0; });
        EXPECT_GT(loudest, 1000.0) << "the captured frames carry no tone";
    }
    probeBackend.stop();
    io.stop();

    std::lock_guard lock(mutex);
    ASSERT_GE(stamps.size(), 10u);
    // Stamps must advance by exactly 10 ms a frame, however unevenly the frames are delivered.
    for (std::size_t i = 1; i < stamps.size(); ++i)
        ASSERT_EQ(stamps[i] - stamps[i - 1], 10) << "frame " << i;
}

// Neither null sink is a built-in speaker: the speakerphone falls back to the default
// output, and turning it off goes to the default output as well.
TEST(PulseAudioDuplex, SpeakerphoneFallsBackToTheDefaultOutput)
{
    NullSinkServer server;
    if (!server.ready())
        GTEST_SKIP() << "no null sink could be started: " << server.why().toStdString();
    Probe silent;
    // Starts on call_in, which is not the default output, so that the move to call_out can be
    // seen.
    PulseAudioDuplexBackend backend(QStringLiteral("call_in"), QStringLiteral("call_out.monitor"));
    ASSERT_TRUE(backend.start(48000, &silent));
    EXPECT_EQ(backend.playbackSinkName(), QStringLiteral("call_in"));
    for (const bool on : {true, false}) {
        backend.setSpeakerphone(on);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The sink is polled because the change need not be complete when setSpeakerphone returns.
        while (backend.playbackSinkName() != QStringLiteral("call_out") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(backend.playbackSinkName(), QStringLiteral("call_out")) << "speakerphone " << on;
    }
    backend.stop();
}

// Without a sound server the start fails, and the device stays stopped.
TEST(PulseAudioDuplex, StartFailsWithoutASoundServer)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // A path in a new, empty directory: no server listens there, so the connection must fail.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath(QStringLiteral("nobody-listens"))).toLocal8Bit());
    DesktopAudioIO io;
    io.setOnCapturePcm([](const QByteArray &, int64_t) {});
    EXPECT_FALSE(io.startWithSampleRate(48000, 1));
    EXPECT_FALSE(io.isRunning());
    const std::vector<int16_t> block(480, 1);
    // Audio queued while the device is stopped must be dropped, not kept for a later start.
    io.enqueuePlaybackPcm(reinterpret_cast<const char *>(block.data()), 960);
    EXPECT_EQ(io.playAvailable(), 0u);
    // qgetenv also gives an empty value for a variable that is not set, so the variable is removed
    // in that case.
    if (saved.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
