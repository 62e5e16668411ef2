/*
 * Checks an update feed and holds at most one offered release, from which the alert's properties
 * are read. start makes a first check and repeats it when the application becomes active. check
 * prevents overlapping runs and leaves the work to runCheck, which goes through the address, the
 * reminder pause, the download, the parsing and the choice, and stops at the first step that
 * fails. The user's answers clear the offer through dismiss, which lets later checks run again.
 * The pause and the ignored version live in the preferences, when there are any.
 */
#include "app_upgrader.h"

#include "platform/preferences.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlEngine>
#include <QSysInfo>
#include <QTextDocumentFragment>

Q_LOGGING_CATEGORY(lcUpdate, "vesk.update")

#ifndef VESK_APPCAST_URL
#define VESK_APPCAST_URL ""
#endif
#ifndef VESK_VERSION_NAME
#define VESK_VERSION_NAME "0"
#endif

namespace {

constexpr qint64 kMaxFeedBytes = 2 * 1024 * 1024;

// Plain http is for a feed on this machine only (tests, a local mirror).
bool isAllowedFeed(const QUrl &url)
{
    if (url.scheme() == u"https")
        return !url.host().isEmpty();
    return url.scheme() == u"http" && (url.host() == u"127.0.0.1" || url.host() == u"localhost");
}

} // namespace

QUrl AppUpgrader::buildFeedUrl() { return QUrl(QString::fromUtf8(VESK_APPCAST_URL)); }

AppUpgrader &AppUpgrader::instance()
{
    // Created once and never deleted, so the reference stays valid until the process ends.
    static AppUpgrader *upgrader = [] {
        Config config;
        config.feedUrl = buildFeedUrl();
        config.installedVersion = QString::fromLatin1(VESK_VERSION_NAME);
        // A kernel version such as "6.8.0-45-generic" is cut at the first hyphen to "6.8.0". If
        // the rest still isn't a plain version, the result is null and the feed's system limits
        // are not applied.
        config.osVersion = Appcast::parseVersion(QSysInfo::kernelVersion().section(u'-', 0, 0));
        return new AppUpgrader(std::move(config));
    }();
    return *upgrader;
}

AppUpgrader *AppUpgrader::create(QQmlEngine *, QJSEngine *)
{
    AppUpgrader *upgrader = &instance();
    // Without this the QML engine could take ownership and delete the object that instance() keeps
    // returning.
    QQmlEngine::setObjectOwnership(upgrader, QQmlEngine::CppOwnership);
    return upgrader;
}

AppUpgrader::AppUpgrader(Config config, QObject *parent) : QObject(parent), m_config(std::move(config)) {}

AppUpgrader::~AppUpgrader() = default;

void AppUpgrader::configure(Config config)
{
    // Replaces the whole configuration, prefs included. An offer already shown stays up.
    m_config = std::move(config);
    emit changed();
}

qint64 AppUpgrader::now() const { return m_config.now ? m_config.now() : QDateTime::currentMSecsSinceEpoch(); }

QString AppUpgrader::offeredVersion() const
{
    if (!m_offer)
        return {};
    return m_offer->displayVersion.isEmpty() ? m_offer->versionString : m_offer->displayVersion;
}

QString AppUpgrader::releaseNotes() const
{
    // The feed's notes may hold markup; the alert shows only their text.
    return m_offer ? QTextDocumentFragment::fromHtml(m_offer->description).toPlainText().trimmed() : QString();
}

void AppUpgrader::start()
{
    if (m_started)
        return;
    m_started = true;
    // Preferences given in the configuration are kept, and without a feed the shared ones are not
    // requested.
    if (!m_config.prefs && !m_config.feedUrl.isEmpty())
        m_config.prefs = Preferences::shared();
    // The cast gives null under a plain QCoreApplication; only the single check below is then
    // made.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                check();
        });
    }
    check();
}

QCoro::Task<> AppUpgrader::check()
{
    // An open offer blocks new checks, so the release can't change while the alert shows it. This
    // early return does not emit checked.
    if (m_checking || m_offer)
        co_return;
    m_checking = true;
    // The object may be destroyed while the check is suspended; the null pointer then keeps the
    // code below from touching members.
    QPointer<AppUpgrader> self(this);
    co_await runCheck();
    if (!self)
        co_return;
    m_checking = false;
    emit checked();
}

QCoro::Task<> AppUpgrader::runCheck()
{
    const QUrl feed = m_config.feedUrl;
    if (feed.isEmpty())
        co_return;
    if (!feed.isValid() || !isAllowedFeed(feed)) {
        qCWarning(lcUpdate) << "update feed address is not https; no check made";
        co_return;
    }
    if (m_config.prefs) {
        const std::optional<qint64> remindAfter = m_config.prefs->getInt(QString::fromLatin1(kRemindAfterKey));
        // A check exactly at the stored time goes ahead, because only earlier times are held back.
        if (remindAfter && now() < *remindAfter)
            co_return;
    }
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(feed);
    request.setTransferTimeout(15000);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<AppUpgrader> self(this);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    if (!self)
        co_return;
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUpdate) << "update feed not read:" << reply->errorString();
        co_return;
    }
    // Reading one byte past the limit tells a feed of exactly 2097152 bytes, which is accepted,
    // from a longer one.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (body.size() > kMaxFeedBytes) {
        qCWarning(lcUpdate) << "update feed is larger than" << kMaxFeedBytes << "bytes; ignored";
        co_return;
    }
    const Appcast::ParseResult parsed = Appcast::parse(body);
    if (!parsed.error.isEmpty()) {
        qCWarning(lcUpdate) << "update feed ignored:" << parsed.error;
        co_return;
    }
    if (parsed.items.isEmpty()) {
        qCWarning(lcUpdate) << "update feed has no items";
        co_return;
    }
    const QVersionNumber installed = Appcast::parseVersion(m_config.installedVersion);
    // A null version sorts below ordinary releases, so going on would offer an update without
    // knowing what is installed.
    if (installed.isNull()) {
        qCWarning(lcUpdate) << "installed version" << m_config.installedVersion << "is not a version; no check made";
        co_return;
    }
    const QString ignored
        = m_config.prefs ? m_config.prefs->getString(QString::fromLatin1(kIgnoredKey)).value_or(QString()) : QString();
    QStringList skipped;
    const std::optional<AppcastItem> best
        = Appcast::bestUpdate(parsed.items, installed, m_config.osName, m_config.osVersion, ignored, &skipped);
    for (const QString &line : std::as_const(skipped))
        qCWarning(lcUpdate) << "update feed:" << line;
    if (!best)
        co_return;
    m_offer = best;
    emit changed();
}

void AppUpgrader::dismiss()
{
    if (!m_offer)
        return;
    m_offer.reset();
    emit changed();
}

void AppUpgrader::acceptUpdate()
{
    if (!m_offer)
        return;
    // Copied before dismiss(), which destroys the offer it comes from.
    const QUrl page(m_offer->releasePage());
    dismiss();
    if (m_config.openUrl)
        m_config.openUrl(page);
    else
        QDesktopServices::openUrl(page);
}

void AppUpgrader::remindLater()
{
    // The pause is 3 × 24 × 60 × 60 × 1000 = 259200000 ms, counted from the moment of the answer
    // and stored as an absolute time, so it survives a restart.
    if (m_config.prefs)
        m_config.prefs->setInt(QString::fromLatin1(kRemindAfterKey), now() + kRemindPauseMs);
    dismiss();
}

void AppUpgrader::ignoreVersion()
{
    // For a critical release this returns before dismiss(), so the alert stays up.
    if (!m_offer || m_offer->criticalUpdate)
        return;
    // Stores the version that bestUpdate compares, not the display text. The key holds one value,
    // so ignoring another release replaces the earlier one.
    if (m_config.prefs)
        m_config.prefs->setString(QString::fromLatin1(kIgnoredKey), m_offer->versionString.trimmed());
    dismiss();
}
