// The image editor on a 12-megapixel photo: the time from Done to the written JPEG with a
// crop, a stroke and a label, and the peak resident memory the editing adds beside the size
// of the decoded picture (the peak is reset before the picture is opened).
#include "bench_figures.h"
#include "chat/media/edited_image_files.h"
#include "chat/media/image_edit_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

QString g_photoPath;
QList<double> g_doneMs;

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The peak resident memory of the process in MB, and its reset to the present size.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1000;
    }
    return 0;
}
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

std::unique_ptr<ImageEditModel> openPhoto()
{
    auto model = std::make_unique<ImageEditModel>();
    model->setViewport({1280, 800});
    model->setPath(g_photoPath);
    waitFor([&] { return model->loadState() != ImageEditModel::Loading; });
    return model;
}

// One edit: the crop moved in from two corners, a brush stroke and a label, then Done.
double editOnce(ImageEditModel &model)
{
    model.resetCrop();
    model.updateCrop(ImageEditModel::Drag::TopLeft, {400, 300});
    model.updateCrop(ImageEditModel::Drag::BottomRight, {-400, -300});
    model.setTool(ImageEditModel::Draw);
    const QRectF r = model.imageRect();
    model.panStart(r.center());
    model.panUpdate(r.center() + QPointF(120, 40));
    model.panEnd();
    model.setTool(ImageEditModel::Text);
    model.panStart(r.center() - QPointF(100, 100));
    model.addText(QStringLiteral("Summit, 06:12"));
    QString written;
    const auto connection
        = QObject::connect(&model, &ImageEditModel::finished, [&](const QString &path) { written = path; });
    QElapsedTimer timer;
    timer.start();
    model.done();
    waitFor([&] { return !written.isEmpty() || (!model.processing() && !model.errorText().isEmpty()); });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    EditedImageFiles::release(written);
    while (model.canUndo())
        model.undo();
    return ms;
}

void BM_CropAndWriteTwelveMegapixels(benchmark::State &state)
{
    std::unique_ptr<ImageEditModel> model = openPhoto();
    for (auto _ : state) {
        const double ms = editOnce(*model);
        g_doneMs << ms;
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_CropAndWriteTwelveMegapixels)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenTwelveMegapixels(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(openPhoto());
}
BENCHMARK(BM_OpenTwelveMegapixels)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    EditedImageFiles::setDirectoryForTests(dir.filePath(QStringLiteral("edited")));
    // A 4000 x 3000 photo-like JPEG: noise, so that it does not compress to nothing.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x / 7) & 0xff, (y / 5) & 0xff, QRandomGenerator::global()->bounded(256));
    }
    g_photoPath = dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(g_photoPath, "jpeg");
    writer.setQuality(90);
    if (!writer.write(photo)) {
        std::fprintf(stderr, "cannot write the photo\n");
        return 1;
    }
    photo = {};
    QThreadPool::globalInstance()->waitForDone();

    // The memory figure: from before the picture opens to the end of one edit.
    const double before = residentMb();
    const bool peakReset = resetPeak();
    double decodedMb = 0;
    {
        std::unique_ptr<ImageEditModel> model = openPhoto();
        decodedMb = double(model->image().sizeInBytes()) / 1e6;
        editOnce(*model);
    }
    const double addedPeakMb = peakMb() - before;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nDone to the written JPEG of a cropped 4000 x 3000 photo with a stroke and a label: median %.1f ms, "
                "95th percentile %.1f ms (%lld edits; goal 1000 ms)\n",
                percentile(g_doneMs, 0.5), percentile(g_doneMs, 0.95), qlonglong(g_doneMs.size()));
    if (peakReset)
        std::printf("peak resident memory that opening and one edit add: %.1f MB; the decoded picture is %.1f MB, "
                    "ratio %.2f (goal: at most 3)\n",
                    addedPeakMb, decodedMb, decodedMb > 0 ? addedPeakMb / decodedMb : 0.0);
    else
        std::printf("the peak resident memory cannot be reset here; no memory figure\n");
    EditedImageFiles::setDirectoryForTests({});
    return 0;
}
