// The call's devices: the 10 ms audio tick with echo cancellation (CPU a frame, and the
// echo return loss enhancement after convergence on a synthetic echo of known delay),
// the video conversions at 1280 × 720, and screen capture of a 1920 × 1080 Xvfb screen
// (CPU a frame of grabbing and converting, and of the 30 frames a second capture).
#include "call_video_frames.h"
#include "desktop_audio_io.h"
#include "desktop_screen_capture.h"
#include "screen_system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// An audio device that does nothing: start() reports success but drops the sink, so no device
// thread calls in and EchoCall feeds capture and playback by hand.
class SilentBackend final : public AudioDuplexBackend {
public:
    QString name() const override { return QStringLiteral("bench"); }
    bool start(uint32_t, AudioDuplexSink *) override { return true; }
    void stop() override {}
    void setSpeakerphone(bool) override {}
};

// Drops the callback it is given, so no timer sends frames. EchoCall::step() calls emitDueFrames()
// itself, and ticks run as fast as the processor allows instead of once in 10 ms.
class ManualTick final : public AudioTick {
public:
    void start(std::function<void()>) override {}
    void stop() override {}
};

DesktopAudioIO::Environment benchEnvironment()
{
    return {[] { return std::make_unique<SilentBackend>(); }, [] { return std::make_unique<ManualTick>(); },
            [] { return int64_t(1); }};
}

// Noise under a slow envelope: the far end of the synthetic call.
std::vector<int16_t> farSignal(std::size_t n)
{
    std::vector<int16_t> out(n);
    uint32_t seed = 2024;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double((seed >> 8) & 0xffff) / 32768.0) - 1.0;
        // The noise lies in [-1, 1) and the envelope between 0.2 and 1.0, so samples stay within
        // ±8000 and fit int16_t. One swing of the envelope takes 2π × 4800, about 30,160 samples,
        // or 0.63 s at 48 kHz.
        out[i] = static_cast<int16_t>(noise * (0.6 + 0.4 * std::sin(double(i) / 4800.0)) * 8000.0);
    }
    return out;
}

// One call of 10 ms ticks: remote audio is queued as it arrives and comes back to the
// microphone 160 ms later at half level, as through speakers and a room.
struct EchoCall {
    static constexpr std::size_t kDelay = 160 * 48;
    DesktopAudioIO io{benchEnvironment()};
    std::vector<int16_t> far = farSignal(48000 * 30 + kDelay);
    std::size_t tick = 0;
    double lastIn = 0, lastOut = 0;

    EchoCall()
    {
        // The callback keeps this, so an EchoCall must stay where it was built. It reads 480
        // samples from the frame, which relies on the mono 48 kHz format asked for below.
        io.setOnCapturePcm([this](const QByteArray &pcm, int64_t) {
            const auto *s = reinterpret_cast<const int16_t *>(pcm.constData());
            double sum = 0;
            for (int i = 0; i < 480; ++i)
                sum += double(s[i]) * s[i];
            lastOut = sum;
        });
        io.startWithSampleRate(48000, 1);
    }

    void step()
    {
        // Tick t plays the samples from t × 480 + 7680, and tick t + 16 hears the same ones at (t
        // + 16) × 480. For the first 16 ticks the microphone hears sound that was not queued. The
        // position wraps after 2900 ticks, 29 s, so the furthest read ends at sample 1,399,680 of
        // 1,447,680; the 1000 ticks of the echo loss benchmark do not reach the wrap.
        const std::size_t at = (tick % 2900) * 480;
        io.enqueuePlaybackPcm(reinterpret_cast<const char *>(far.data() + kDelay + at), 960, 1);
        float near[480];
        double sum = 0;
        for (int i = 0; i < 480; ++i) {
            const double v = far[at + i] / 2.0;
            near[i] = static_cast<float>(v / 32768.0);
            // Summed in 16-bit sample units, before the scaling to float, so that lastIn and
            // lastOut can be divided by each other.
            sum += v * v;
        }
        lastIn = sum;
        io.renderCapture(near, 480, 1);
        io.emitDueFrames();
        float played[480];
        io.renderPlayback(played, 480, 1);
        ++tick;
    }
};

void BM_AudioTickWithEchoCancellation(benchmark::State &state)
{
    EchoCall call;
    // Five seconds of ticks before timing, so the canceller has adapted and the timed ticks show
    // its steady cost.
    for (int i = 0; i < 500; ++i)
        call.step();
    for (auto _ : state)
        call.step();
    state.SetLabel("one 10 ms frame: capture, far end, cancellation, emit, playback");
}
BENCHMARK(BM_AudioTickWithEchoCancellation)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EchoReturnLossEnhancement(benchmark::State &state)
{
    double erle = 0;
    for (auto _ : state) {
        EchoCall call;
        double in = 0, out = 0;
        for (int i = 0; i < 1000; ++i) {
            call.step();
            if (i >= 700) {
                in += call.lastIn;
                out += call.lastOut;
            }
        }
        // The ratio of microphone energy to what is left after cancellation: 100 times less energy
        // gives 20 dB. The floor of 1e-9 avoids dividing by zero when the output is fully silent.
        erle = 10.0 * std::log10(in / std::max(out, 1e-9));
    }
    state.counters["ERLE_dB"] = erle;
    state.SetLabel("last 3 s of 10 s, echo 160 ms late at -6 dB");
}
BENCHMARK(BM_EchoReturnLossEnhancement)->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<uint8_t> patternBytes(std::size_t n)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 131 + 7) % 251);
    return v;
}

void BM_I420ToBgra720p(benchmark::State &state)
{
    const auto src = patternBytes(CallVideoFrames::i420Size(1280, 720));
    std::vector<uint8_t> dst(1280 * 720 * 4);
    for (auto _ : state) {
        CallVideoFrames::i420ToBgra(src.data(), src.size(), 1280, 720, dst.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_I420ToBgra720p)->Unit(benchmark::kMillisecond);

void BM_Nv12ToI420(benchmark::State &state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto luma = patternBytes(static_cast<std::size_t>(w) * h);
    const auto chroma = patternBytes(static_cast<std::size_t>(w) * (h / 2));
    // Sized for 1280 × 720 with both argument pairs, so the 1920 × 1080 run relies on the
    // conversion scaling down.
    std::vector<uint8_t> dst(CallVideoFrames::i420Size(1280, 720));
    for (auto _ : state) {
        CallVideoFrames::nv12ToI420({luma.data(), w, luma.size()}, {chroma.data(), w, chroma.size()}, w, h, dst.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_Nv12ToI420)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_BgraToI420_1080p(benchmark::State &state)
{
    const auto src = patternBytes(1920 * 1080 * 4);
    std::vector<uint8_t> dst(CallVideoFrames::i420Size(1280, 720));
    for (auto _ : state) {
        CallVideoFrames::bgraToI420({src.data(), 1920 * 4, src.size()}, 1920, 1080, dst.data());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_BgraToI420_1080p)->Unit(benchmark::kMillisecond);

// A 1920 × 1080 Xvfb for the screen benchmarks, started on first use.
struct Xvfb {
    QProcess process;
    bool ready = false;
    Xvfb()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        // With -displayfd 1 the server picks a free display number itself and writes it to
        // standard output once it is ready, so it does not clash with a running display.
        process.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"});
        QByteArray line;
        QElapsedTimer clock;
        clock.start();
        // The number may arrive in pieces, so the newline marks its end. Gives up after 30 s, or
        // earlier if the server exits or did not start.
        while (!line.contains('\n') && clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            line += process.readAllStandardOutput();
        }
        if (!line.contains('\n'))
            return;
        // An output of 99 and a newline becomes :99. The change holds for the whole process, and
        // the Wayland variables go so that they no longer point to the desktop session.
        qputenv("DISPLAY", ":" + line.trimmed());
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        ready = true;
    }
    ~Xvfb()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
    static Xvfb &shared()
    {
        static Xvfb server;
        return server;
    }
};

void BM_ScreenGrabAndConvert1080p(benchmark::State &state)
{
    if (!Xvfb::shared().ready) {
        state.SkipWithError("needs Xvfb");
        return;
    }
    auto system = makeX11ScreenSystem();
    QList<ScreenDisplayInfo> displays;
    QList<ScreenWindowInfo> windows;
    DesktopScreenCaptureError error;
    if (!system->query(displays, windows, error) || displays.isEmpty()) {
        state.SkipWithError("no display");
        return;
    }
    auto grabber = system->openDisplay(displays.first());
    std::vector<uint8_t> dst(CallVideoFrames::i420Size(1280, 720));
    for (auto _ : state) {
        CallVideoFrames::Plane pixels;
        int w = 0, h = 0;
        if (!grabber->grab(pixels, w, h) || !CallVideoFrames::bgraToI420(pixels, w, h, dst.data())) {
            state.SkipWithError("grab failed");
            return;
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetLabel("XShm grab with cursor + scale to 1280x720 I420; CPU of this process");
}
BENCHMARK(BM_ScreenGrabAndConvert1080p)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The capture as a call runs it: 30 frames a second for three seconds.
void BM_ScreenCapture30fps1080p(benchmark::State &state)
{
    if (!Xvfb::shared().ready) {
        state.SkipWithError("needs Xvfb");
        return;
    }
    double cpuPerFrame = 0, fps = 0;
    for (auto _ : state) {
        DesktopScreenCapture capture;
        std::atomic<int> frames{0};
        capture.setOnFrame([&](auto &&...) { ++frames; });
        std::optional<DesktopScreenCaptureError> failed;
        bool started = false;
        QList<DesktopScreenSource> sources;
        bool listed = false;
        DesktopScreenCapture::listSourcesWithCompletion([&](auto list, auto) {
            sources = list;
            listed = true;
        });
        while (!listed)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        capture.startWithSourceId(sources.value(0).sourceId, [&](auto error) {
            failed = error;
            started = true;
        });
        while (!started)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (failed) {
            state.SkipWithError("capture did not start");
            return;
        }
        const int before = frames;
        const double cpu0 = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        // The main thread sleeps without running its event loop, so the frames counted here come
        // from another thread. Hence the atomic counter and the CPU clock of the whole process.
        QThread::msleep(3000);
        const int got = frames - before;
        // Frames from before the wait are left out; 90 frames in 3000 ms give 30 a second. With no
        // frames the divisor is 1, so the figure is the CPU time of the whole wait.
        cpuPerFrame = (processCpuMs() - cpu0) / std::max(got, 1);
        fps = got * 1000.0 / double(wall.elapsed());
        // The counter is destroyed before the capture, which was declared first, so the capture
        // has to stop while the counter its callback adds to still exists.
        capture.stop();
    }
    state.counters["cpu_ms_per_frame"] = cpuPerFrame;
    state.counters["fps"] = fps;
}
// One fixed iteration: the library otherwise sets the count by CPU time, and a sleeping thread
// uses so little that the three-second wait would be repeated many times.
BENCHMARK(BM_ScreenCapture30fps1080p)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
