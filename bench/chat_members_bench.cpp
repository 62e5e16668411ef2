// Chat information and the members list of a supergroup of 10,000 members of the scripted
// account, under Xvfb with the default renderer: the time from creating the chat information
// page to the first frame that shows its header and the first 20 member tiles (the first
// open, which loads the page's types, and the median of the opens after it; and of that the
// part from the moment the page's model holds TDLib's answers to the frame),
// and the frame times (QQuickWindow::frameSwapped intervals) while the wheel scrolls the
// members list down through 2,000 members with later pages loading as it goes. Re-runs
// itself under xvfb-run when no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "chat/info/chat_info_view_model.h"
#include "chat/info/chat_members_view_model.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QWheelEvent>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <numeric>

namespace {

constexpr int kMembers = 10000;
constexpr int kScrollRows = 2000;
constexpr int kOpens = 6;
constexpr ulong kNotchMs = 40;
constexpr qint64 kMe = 100001;
constexpr qint64 kFirstMember = 300000;
constexpr qint64 kSupergroupId = 9001;
constexpr qint64 kChatId = -1000000000000LL - kSupergroupId;

QJsonObject bigGroupWorld()
{
    WorldBuilder::UserSpec me;
    me.id = kMe;
    me.firstName = QStringLiteral("Alex");
    me.lastName = QStringLiteral("Morgan");
    WorldBuilder b(me);
    static const char *const first[] = {"Ada", "Ben", "Cleo", "Dev", "Eva", "Finn", "Gia", "Hugo", "Iris", "Jay"};
    static const char *const last[] = {"Stone", "Kent", "Petrova", "Diaz", "Hale", "Mendes", "Wu", "Ng", "Roy"};
    QList<qint64> ids;
    for (int i = 0; i < kMembers; ++i) {
        WorldBuilder::UserSpec u;
        u.id = kFirstMember + i;
        u.firstName = QString::fromLatin1(first[i % 10]);
        u.lastName = QStringLiteral("%1 %2").arg(QString::fromLatin1(last[(i / 10) % 9])).arg(i);
        u.online = i % 7 == 0;
        b.addUser(u);
        ids << u.id;
    }
    b.addSupergroup(kChatId, kSupergroupId, QStringLiteral("Big Community"), WorldBuilder::GroupKind::Group,
                    WorldBuilder::Status::Admin, kMembers, QStringLiteral("big_community"), {});
    b.addTextMessages(kChatId, 20, {kFirstMember, kFirstMember + 1}, QStringLiteral("Hello"));
    b.setSupergroupMembers(kSupergroupId, ids);
    return b.build();
}

QQuickView *g_view = nullptr;
QQmlComponent *g_info = nullptr;
QQmlComponent *g_members = nullptr;
QList<double> g_firstFrameMs;
// From the model holding the answers to that frame.
QList<double> g_afterAnswersMs;
QList<double> g_scrollMs;
int g_scrolledRows = 0;
int g_rowsAfter = 0;
int g_pagesAsked = 0;

QQuickItem *show(QQmlComponent *component)
{
    QVariantMap properties{{QStringLiteral("chatId"), kChatId}};
    if (component == g_info)
        properties.insert(QStringLiteral("title"), QStringLiteral("Big Community"));
    auto *item = qobject_cast<QQuickItem *>(component->createWithInitialProperties(properties));
    g_view->setContent(QUrl(), nullptr, item);
    return item;
}

void drop(QQuickItem *item)
{
    item->setParentItem(nullptr);
    item->deleteLater();
    // Outside an event loop deferred deletes wait for the next one: the old page goes now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spin(100);
}

// Runs until the first frame whose scene was taken after the condition held.
double untilFrameAfter(const QElapsedTimer &clock, const std::function<bool()> &ready)
{
    auto armed = std::make_shared<bool>(false);
    auto framed = std::make_shared<bool>(false);
    // afterAnimating comes on this thread before the frame's scene is taken.
    const auto arm = QObject::connect(g_view, &QQuickWindow::afterAnimating, g_view, [armed, ready] {
        if (!*armed && ready())
            *armed = true;
    });
    const auto swap = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [armed, framed] {
        if (*armed)
            *framed = true;
    });
    while (!*framed && clock.elapsed() < 60000) {
        g_view->update();
        QCoreApplication::processEvents();
    }
    QObject::disconnect(arm);
    QObject::disconnect(swap);
    return double(clock.nsecsElapsed()) / 1e6;
}

void OpenChatInfo(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QQuickItem *page = show(g_info);
        auto *model = page->property("model").value<ChatInfoViewModel *>();
        // When the page's model holds the chat and its first members: TDLib's answers are in.
        double readyMs = -1;
        const auto isReady = [model] {
            return model->loadState() == ChatInfoViewModel::LoadState::Loaded
                && model->members()->rowCount() >= ChatInfoViewModel::kMembersShown;
        };
        const auto mark = [&] {
            if (readyMs < 0 && isReady())
                readyMs = double(clock.nsecsElapsed()) / 1e6;
        };
        const auto rows = QObject::connect(model->members(), &QAbstractItemModel::rowsInserted, model, mark);
        const auto loaded = QObject::connect(model, &ChatInfoViewModel::loadStateChanged, model, mark);
        const double ms = untilFrameAfter(clock, isReady);
        QObject::disconnect(rows);
        QObject::disconnect(loaded);
        mark();
        g_firstFrameMs << ms;
        g_afterAnswersMs << ms - readyMs;
        state.SetIterationTime(ms / 1000);
        drop(page);
    }
}

// One wheel notch down each frame until 2,000 members scrolled past the top.
void ScrollMembers(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        QQuickItem *page = show(g_members);
        auto *model = page->property("model").value<ChatMembersViewModel *>();
        untilFrameAfter(opening, [model] { return model->members()->rowCount() >= ChatMembersViewModel::kPageSize; });
        spin(200);
        auto *list = page->findChild<QQuickItem *>(QStringLiteral("chatMembersList"));
        const double rowHeight = 62;
        QList<double> frames;
        QElapsedTimer clock;
        clock.start();
        double last = -1;
        bool done = false;
        ulong notches = 0;
        const auto connection = QObject::connect(g_view, &QQuickWindow::frameSwapped, g_view, [&] {
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (last >= 0)
                frames << now - last;
            last = now;
            if (list->property("contentY").toDouble() / rowHeight >= kScrollRows) {
                done = true;
                return;
            }
            const QPointF at(list->width() / 2, list->height() / 2);
            QWheelEvent wheel(list->mapToScene(at), list->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Notches 40 ms apart whatever the frames take: the same speed in every run.
            wheel.setTimestamp(ulong(++notches) * kNotchMs);
            QCoreApplication::sendEvent(g_view, &wheel);
            g_view->update();
        });
        g_view->update();
        while (!done && clock.elapsed() < 300000) {
            QCoreApplication::processEvents();
            g_view->update();
        }
        QObject::disconnect(connection);
        g_scrollMs = frames;
        g_scrolledRows = int(list->property("contentY").toDouble() / rowHeight);
        g_rowsAfter = model->members()->rowCount();
        g_pagesAsked = int(fakeTd().requestsOf(QStringLiteral("getSupergroupMembers")).size());
        state.SetIterationTime(std::accumulate(frames.cbegin(), frames.cend(), 0.0) / 1000);
        drop(page);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("chat_members_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    ScriptedBenchAccount account(bigGroupWorld());
    account.start(200);
    QQuickView view;
    setUpBenchView(view, &account.client);
    g_view = &view;
    view.resize(720, 900);
    view.show();
    QQmlComponent info(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Info/ChatInfoView.qml")));
    QQmlComponent members(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Info/ChatMembersView.qml")));
    if (!componentReady(info) || !componentReady(members))
        return 1;
    g_info = &info;
    g_members = &members;
    spin(200);

    benchmark::RegisterBenchmark("OpenChatInfo", OpenChatInfo)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kOpens)
        ->UseManualTime();
    benchmark::RegisterBenchmark("ScrollMembers2000", ScrollMembers)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nsupergroup of %d members; renderer: %s\n", kMembers,
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)");
    if (!g_firstFrameMs.isEmpty())
        std::printf("chat information, first frame with the header and %d members: %.1f ms the first time, median "
                    "%.1f ms of the %lld opens after it (goal: at most 250 ms)\n",
                    ChatInfoViewModel::kMembersShown, g_firstFrameMs.first(), percentile(g_firstFrameMs.mid(1), 0.5),
                    static_cast<long long>(g_firstFrameMs.size() - 1));
    if (!g_afterAnswersMs.isEmpty())
        std::printf("  of which from the answers in the model to that frame: %.1f ms the first time, median %.1f ms\n",
                    g_afterAnswersMs.first(), percentile(g_afterAnswersMs.mid(1), 0.5));
    std::printf("scrolling the members list down %d members with pages loading (%lld frames, %d rows read in %d "
                "pages): median %.2f ms, 95th percentile %.2f ms (goal: at most 16 ms)\n",
                g_scrolledRows, static_cast<long long>(g_scrollMs.size()), g_rowsAfter, g_pagesAsked,
                percentile(g_scrollMs, 0.5), percentile(g_scrollMs, 0.95));
    account.client.shutdown();
    return 0;
}
