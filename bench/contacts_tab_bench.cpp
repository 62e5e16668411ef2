// The contacts tab over an account of 5,000 contacts from the scripted world, under Xvfb
// with the default renderer: the time from the model's first batch of contacts to the
// tab's first frame, and what chat and user updates cost the UI thread while the tab shows
// (100 updates a second: titles of listed groups, which move rows, and contacts' presence,
// which the tab does not follow). Re-runs itself under xvfb-run when no display is set.
#include "bench_figures.h"
#include "bench_world.h"
#include "contacts/contacts_view_model.h"
#include "contacts_world.h"
#include "scripted_account.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kContacts = 5000;
constexpr int kUpdatesPerSecond = 100;
constexpr int kUpdateSeconds = 3;

} // namespace

int main(int argc, char **argv)
{
    if (const std::optional<int> status = rerunUnderXvfb("contacts_tab_bench", argc, argv))
        return *status;
    QGuiApplication app(argc, argv);
    // The standard world's contacts and the bot contact, and the rest up to 5,000.
    ScriptedBenchAccount account(contactsWorld(kContacts - 12));
    account.start(200);

    QQuickView view;
    setUpBenchView(view, &account.client);
    view.resize(420, 800);
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Contacts/ContactsView.qml")));
    if (!componentReady(component))
        return 1;
    // The window is up, as the app's is when the tab is first selected.
    showBenchView(view, new QQuickItem);
    spin(200);

    // The tab made and its model's first batch in (the account's users are known, so it
    // comes at once), then the first frame that shows it. Timed from the tab's creation, so
    // the figure is an upper bound of the time after the first batch.
    QElapsedTimer firstFrame;
    firstFrame.start();
    auto *screen = qobject_cast<QQuickItem *>(component.create());
    auto *model = screen ? qvariant_cast<ContactsViewModel *>(screen->property("model")) : nullptr;
    if (!model) {
        std::fprintf(stderr, "the tab has no model\n");
        return 1;
    }
    while (model->contacts()->count() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double batchMs = double(firstFrame.nsecsElapsed()) / 1e6;
    bool framed = false;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&] { framed = true; }, Qt::SingleShotConnection);
    view.setContent(QUrl(), nullptr, screen);
    while (!framed)
        QCoreApplication::processEvents();
    const double firstFrameMs = double(firstFrame.nsecsElapsed()) / 1e6;
    const int firstBatch = model->contacts()->count();

    // Everything loaded, the groups segment shown.
    QElapsedTimer loading;
    loading.start();
    while ((model->loadingContacts() || !model->chatsPrefetched()) && loading.elapsed() < 60000)
        spin(20);
    spin(300);
    model->setSegment(1);
    spin(200);

    // 100 updates a second, each handed to the update stream on the UI thread as the receive
    // thread hands them over, timed with the event processing that follows it.
    const QList<qint64> groups = model->groups()->ids();
    const QList<qint64> people = model->contacts()->ids();
    QList<double> costs;
    QList<double> withFrames;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kUpdatesPerSecond * kUpdateSeconds; ++i) {
        QJsonObject update;
        if (i % 2 == 0 && !groups.isEmpty()) {
            update = {{"@type", "updateChatTitle"},
                      {"chat_id", groups.at((i / 2) % groups.size())},
                      {"title", QStringLiteral("Group %1").arg(i, 4, 10, QLatin1Char('0'))}};
        } else {
            update = {{"@type", "updateUserStatus"},
                      {"user_id", people.at(i % people.size())},
                      {"status",
                       QJsonObject{{"@type", (i % 4 == 1) ? "userStatusOnline" : "userStatusOffline"},
                                   {"expires", 1900000000},
                                   {"was_online", 1700000000}}}};
        }
        const QString type = update.value("@type").toString();
        QElapsedTimer cost;
        cost.start();
        account.client.updates().deliver(update, type);
        costs << double(cost.nsecsElapsed()) / 1e6;
        // With the coalesced lookups, the layout and the frame the update leads to.
        QCoreApplication::processEvents();
        withFrames << double(cost.nsecsElapsed()) / 1e6;
        // The next one when it falls due.
        const qint64 due = qint64(i + 1) * 1000 / kUpdatesPerSecond;
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    // The coalesced lookups of the last updates.
    spin(100);

    double total = 0;
    for (double c : costs)
        total += c;
    std::printf("\n%d contacts in the account, %d shown, %d groups; renderer: %s\n", kContacts,
                model->contacts()->count(), model->groups()->count(),
                view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                    ? "software"
                    : "hardware (default scene graph)");
    std::printf("tab made to its first batch (%d contacts): %.1f ms; to the first frame showing it: %.1f ms (goal: "
                "at most 200 ms after the first batch)\n",
                firstBatch, batchMs, firstFrameMs);
    std::printf("updates at %d a second (%lld): the update stream's handlers per update: mean %.3f ms, median %.3f ms, "
                "95th percentile "
                "%.3f ms (goal: at most 0.1 ms each)\n",
                kUpdatesPerSecond, static_cast<long long>(costs.size()),
                total / double(std::max<qsizetype>(1, costs.size())), percentile(costs, 0.5), percentile(costs, 0.95));
    std::printf("the same with the events and frame each update leads to: median %.3f ms, 95th percentile %.3f ms\n",
                percentile(withFrames, 0.5), percentile(withFrames, 0.95));
    delete screen;
    account.client.shutdown();
    return 0;
}
