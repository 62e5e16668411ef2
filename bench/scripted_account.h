#pragma once

// The signed-in account the benchmarks start over: the scripted TDLib with a world loaded,
// a client on temporary storage, and (for screens) the app's look and a view to show them in.
#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "bench_world.h"
#include "components/client_context.h"
#include "platform/preferences.h"
#include "support/fake_td.h"
#include "tdlib/td_client.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

// Made after the application object and before any view, which it must outlive.
struct ScriptedBenchAccount {
    // Light: the theme and display settings of the light look, for screens; None: models alone.
    enum class Look { None, Light };

    // Loads the world (none: the scripted TDLib stays a fresh one) and makes the client.
    explicit ScriptedBenchAccount(const std::optional<QJsonObject> &world, Look look = Look::Light)
        : prefs(lookPrefs(look)),
          fake(resetFake(world)),
          client(TdClientProviders::options(prefs, dir.path()))
    {
        if (look == Look::Light) {
            theme.emplace(prefs);
            display.emplace(prefs);
        }
    }

    // Starts the client, waits for it, then runs the event loop for settleMs.
    void start(int settleMs)
    {
        bool started = false;
        auto starting = [&]() -> QCoro::Task<> {
            co_await client.start();
            started = true;
        };
        auto running = starting();
        while (!started)
            QCoreApplication::processEvents();
        spin(settleMs);
    }

    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs;
    std::optional<ThemeController> theme;
    std::optional<DisplaySettings> display;
    FakeTdControl &fake;
    TdClient client;

private:
    static std::shared_ptr<MemoryPreferences> lookPrefs(Look look)
    {
        auto p = std::make_shared<MemoryPreferences>();
        ApiCredentialsConfig::save(*p, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
        if (look == Look::Light)
            p->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        return p;
    }

    static FakeTdControl &resetFake(const std::optional<QJsonObject> &world)
    {
        qputenv("VESK_TDJSON", fakeTdPath().toUtf8());
        FakeTdControl &f = fakeTd();
        f.reset();
        f.setSchemaCheck(false);
        if (world)
            f.world().load(*world);
        return f;
    }
};

// The view a screen shows in: the client's context (none without a client), the app's QML
// modules, the root sized to the view.
inline void setUpBenchView(QQuickView &view, TdClient *client)
{
    if (client)
        ClientContext::install(*view.engine(), client);
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
}

// Whether the component loaded; prints its errors when not.
inline bool componentReady(const QQmlComponent &component)
{
    if (component.isReady())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return false;
}

// Shows the view with the given root item and waits for its first frame.
inline void showBenchView(QQuickView &view, QQuickItem *root)
{
    view.setContent(QUrl(), nullptr, root);
    bool shown = false;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&] { shown = true; }, Qt::SingleShotConnection);
    view.show();
    while (!shown)
        QCoreApplication::processEvents();
}
