/*
 * Turns critical and fatal Qt log messages into JSON reports and posts them over HTTP. init()
 * stores the options, chooses the transport and puts a message handler in front of the one in
 * place. From then on the handler passes such messages to captureEvent(), which applies the filter
 * and sends what reportFor() builds from the event, the options and the tags.
 */
#include "crash_reporter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QtGlobal>
#include <cstdio>

Q_LOGGING_CATEGORY(lcCrashReporter, "vesk.app.crash")

namespace {

QtMessageHandler previousHandler = nullptr;
// Held during captureEvent(), so that a critical message logged by the filter or the transport is
// passed on but not reported, which would recurse.
bool capturing = false;

// Critical messages become reports; every message goes on to the handler in place.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The reporter's own category is left out, so that its messages do not become reports
    // themselves.
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !capturing
        && qstrcmp(context.category, lcCrashReporter().categoryName()) != 0) {
        capturing = true;
        CrashEvent event;
        event.message = message;
        event.level = type == QtFatalMsg ? QStringLiteral("fatal") : QStringLiteral("error");
        CrashReporter::shared().captureEvent(event);
        capturing = false;
    }
    if (previousHandler) {
        previousHandler(type, context, message);
        return;
    }
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void postReport(const QString &endpoint, const QJsonObject &report)
{
    // One manager serves all reports; it is made at the first one and owned by the application
    // object.
    static QNetworkAccessManager *network = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkRequest request{QUrl(endpoint)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network->post(request, QJsonDocument(report).toJson(QJsonDocument::Compact));
    // The post is asynchronous. A failure is logged as a warning, a level that captureMessage()
    // does not report, so a dead endpoint causes no chain of reports.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        if (reply->error() != QNetworkReply::NoError)
            qCWarning(lcCrashReporter) << "crash report not sent:" << reply->errorString();
        reply->deleteLater();
    });
}

} // namespace

CrashReporter &CrashReporter::shared()
{
    // Allocated and not deleted, so that the message handler can still reach it during static
    // destruction.
    static CrashReporter *reporter = new CrashReporter;
    return *reporter;
}

QString CrashReporter::configuredEndpoint() { return QStringLiteral(VESK_CRASH_REPORT_ENDPOINT).trimmed(); }

QCoro::Task<> CrashReporter::init(std::function<void(Options &)> configure, std::function<void()> appRunner)
{
    Options options;
    if (configure)
        configure(options);
    m_options = std::move(options);
    m_initialized = true;
    // A transport set before init() stays in use; the HTTP post is only the default.
    if (!m_transport)
        m_transport = postReport;
    // Installed before the app runner, so that critical messages logged while the app starts are
    // captured too. The runner is called even when reporting is off.
    installHandlers();
    if (appRunner)
        appRunner();
    co_return;
}

void CrashReporter::installHandlers()
{
    // A second install would make captureMessage() its own previous handler, and each message
    // would then recurse without end.
    if (m_handlersInstalled || m_options.endpoint.isEmpty())
        return;
    m_handlersInstalled = true;
    previousHandler = qInstallMessageHandler(captureMessage);
}

bool CrashReporter::captureEvent(const CrashEvent &event)
{
    if (!isEnabled())
        return false;
    std::optional<CrashEvent> kept = event;
    if (m_options.beforeSend)
        kept = m_options.beforeSend(event);
    if (!kept)
        return false;
    if (m_transport)
        m_transport(m_options.endpoint, reportFor(*kept));
    // Reached once the filter has kept the event; a post that fails later does not change this
    // result.
    return true;
}

QJsonObject CrashReporter::reportFor(const CrashEvent &event) const
{
    QJsonArray exceptions;
    for (const CrashException &e : event.exceptions)
        exceptions.append(QJsonObject{{"type", e.type}, {"value", e.value}});
    QJsonObject tags;
    for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it)
        tags.insert(it.key(), it.value());
    return QJsonObject{
        {"event_id", QUuid::createUuid().toString(QUuid::Id128)},
        {"environment", m_options.environment},
        {"release", m_options.release},
        {"level", event.level},
        {"message", event.message},
        {"thrown", event.thrown},
        {"exceptions", exceptions},
        {"tags", tags},
    };
}

// The installed flag stays set, because the message handler remains in place and a later init()
// must not chain it to itself. Until then captureEvent() returns false.
void CrashReporter::reset()
{
    m_options = {};
    m_tags.clear();
    m_transport = {};
    m_initialized = false;
}
