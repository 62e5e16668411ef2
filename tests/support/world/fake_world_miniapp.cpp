// The world's bot web apps: every bot's web app is the page at VESK_FAKE_MINIAPP_URL (a
// loopback page of the look run or a benchmark), else an address that loads nothing.
// openWebApp, getMainWebApp, getWebAppUrl, searchWebApp, getWebAppLinkUrl, closeWebApp and
// sendWebAppData.
#include "fake_world.h"

#include "td_objects.h"

#include <QSet>

namespace {

QString pageUrl()
{
    const QString url = qEnvironmentVariable("VESK_FAKE_MINIAPP_URL");
    return url.isEmpty() ? QStringLiteral("http://127.0.0.1:9/miniapp") : url;
}

QJsonObject webAppUrl() { return td::obj("webAppUrl", {{"url", pageUrl()}, {"require_same_origin", false}}); }

} // namespace

bool FakeWorld::servesMiniApps(const QString &type)
{
    static const QSet<QString> types{"openWebApp",       "getMainWebApp", "getWebAppUrl",  "searchWebApp",
                                     "getWebAppLinkUrl", "closeWebApp",   "sendWebAppData"};
    return types.contains(type);
}

std::optional<QJsonObject> FakeWorld::handleMiniApps(int, const QString &type, const QJsonObject &r)
{
    static qint64 launches = 7000;
    if (type == u"openWebApp")
        return td::obj("webAppInfo", {{"launch_id", td::int64(++launches)}, {"url", webAppUrl()}});
    if (type == u"getMainWebApp")
        return td::obj("mainWebApp", {{"url", webAppUrl()}, {"mode", td::obj("webAppOpenModeFullSize", {})}});
    if (type == u"getWebAppUrl" || type == u"getWebAppLinkUrl")
        return td::obj("httpUrl", {{"url", pageUrl()}});
    if (type == u"searchWebApp") {
        const QString name = r.value(QLatin1String("web_app_short_name")).toString();
        return td::obj("foundWebApp",
                       {{"web_app", td::obj("webApp", {{"short_name", name}, {"title", name}})},
                        {"request_write_access", false},
                        {"skip_confirmation", false}});
    }
    if (type == u"closeWebApp" || type == u"sendWebAppData")
        return td::obj("ok", {});
    return std::nullopt;
}
