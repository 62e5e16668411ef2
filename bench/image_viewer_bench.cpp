// The image viewer under Xvfb: the time from the tap (the viewer made over the window) to the
// first frame drawn with the 4000 x 3000 JPEG decoded for the window, and the resident memory
// that the open viewer adds beside the size of the decoded picture. Re-runs itself under
// xvfb-run when no display is set.
#include "bench_figures.h"
#include "chat/media/file_downloads.h"
#include "chat/media/viewer_image.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

namespace {

// The photo is on disk already.
class LocalFile : public FileDownloads {
public:
    explicit LocalFile(QString path) : m_path(std::move(path)) {}
    std::optional<QString> cachedPath(qint64) const override { return m_path; }
    QCoro::Task<std::optional<QString>> path(qint64) override { co_return m_path; }
    QObject *subscribe(qint64, QObject *owner, ProgressHandler) override { return new QObject(owner); }
    void cancelDownload(qint64) override {}
    void forgetPath(qint64) override {}

private:
    QString m_path;
};

QQuickView *g_view = nullptr;
QQmlComponent *g_component = nullptr;
QList<double> g_openMs;
double g_addedMb = 0;
QSize g_decoded;

ViewerImage *shownPicture(QQuickItem *item)
{
    if (auto *image = qobject_cast<ViewerImage *>(item); image && image->status() == ViewerImage::Ready)
        return image;
    for (QQuickItem *child : item->childItems())
        if (ViewerImage *found = shownPicture(child))
            return found;
    return nullptr;
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One opening: the tap to the first frame swapped after the picture was ready.
double openOnce(bool measureMemory)
{
    const double before = residentMb();
    QElapsedTimer timer;
    timer.start();
    QObject *viewer = g_component->createWithInitialProperties({{"parent", QVariant::fromValue(g_view->contentItem())},
                                                                {"messageIds", QVariantList{1}},
                                                                {"images", QVariantList{QVariantMap{{"fileId", 7}}}}});
    auto *item = qobject_cast<QQuickItem *>(viewer);
    item->setParentItem(g_view->contentItem());
    item->setSize(g_view->size());
    bool ready = false;
    bool drawn = false;
    const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, [&] { drawn = ready; });
    waitFor([&] {
        ready = ready || shownPicture(item);
        return drawn;
    });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    if (measureMemory) {
        g_addedMb = residentMb() - before;
        if (ViewerImage *picture = shownPicture(item))
            g_decoded = picture->decodedSize();
    }
    delete viewer;
    waitFor([] { return true; });
    return ms;
}

void BM_TapToFirstFullSizeFrame(benchmark::State &state)
{
    for (auto _ : state) {
        const double ms = openOnce(false);
        g_openMs << ms;
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_TapToFirstFullSizeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The decode alone, on this thread, for the same window.
QString g_photoPath;
void BM_DecodeForTheWindow(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ViewerImage::decodeFile(g_photoPath, {1920, 1080}));
}
BENCHMARK(BM_DecodeForTheWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("image_viewer_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    // A 4000 x 3000 photo-like JPEG: noise, so that it does not compress to nothing.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x / 7) & 0xff, (y / 5) & 0xff, QRandomGenerator::global()->bounded(256));
    }
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    if (!writer.write(photo)) {
        std::fprintf(stderr, "cannot write the photo\n");
        return 1;
    }
    photo = {};
    g_photoPath = path;
    LocalFile local(path);
    FileDownloads::setShared(&local);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.resize(1920, 1080);
    view.show();
    g_view = &view;
    QQmlComponent component(view.engine());
    component.setData("import Vesk.Chat.Media\nFullImageViewer {}", QUrl(QStringLiteral("qrc:/bench/Viewer.qml")));
    if (component.isError()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    g_component = &component;
    waitFor([&] { return view.isExposed(); });
    // The first opening also warms the QML caches; its memory is measured on the second.
    openOnce(false);
    openOnce(true);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double pictureMb = double(g_decoded.width()) * g_decoded.height() * 4 / 1e6;
    std::printf("\ntap to the first drawn full-size frame of a 4000 x 3000 JPEG at 1920 x 1080: median %.1f ms, "
                "95th percentile %.1f ms (%lld openings; goal 150 ms)\n",
                percentile(g_openMs, 0.5), percentile(g_openMs, 0.95), qlonglong(g_openMs.size()));
    std::printf("resident memory the open viewer adds: %.1f MB; the decoded picture (%d x %d) is %.1f MB "
                "(goal: at most the picture plus 20 MB)\n",
                g_addedMb, g_decoded.width(), g_decoded.height(), pictureMb);
    FileDownloads::setShared(nullptr);
    return 0;
}
