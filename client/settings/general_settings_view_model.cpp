/*
 * Runs the general settings page: the enter-to-send preference, the size and clearing of TDLib's
 * file storage, and the switches for high-resolution images. start() reads the stored preference
 * and then the storage size. clearCache() sends the clearing request, pauses and reads the size
 * again, with one flag for reading and one for clearing to keep runs from overlapping. Storage
 * errors are only logged, while a failed image switch shows a toast.
 */
#include "general_settings_view_model.h"

#include "components/client_context.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "tdlib/td_client.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcGeneral, "vesk.settings.general")

const QString GeneralSettingsViewModel::kEnterToSendKey = QStringLiteral("enterToSend");

GeneralSettingsViewModel::GeneralSettingsViewModel(QObject *parent) : QObject(parent) {}

TdClient &GeneralSettingsViewModel::client() const
{
    TdClient *own = m_client;
    // A client set on this object wins over the one found through its context.
    return TdClient::given(own ? own : ClientContext::of(this));
}

void GeneralSettingsViewModel::setPreferences(std::shared_ptr<Preferences> prefs) { m_prefs = std::move(prefs); }

void GeneralSettingsViewModel::start()
{
    // Preferences handed over before start() are kept; the shared ones are only the default.
    if (!m_prefs)
        m_prefs = Preferences::shared();
    // A preference that was never stored counts as off.
    const bool stored = m_prefs->getBool(kEnterToSendKey).value_or(false);
    if (stored != m_enterToSend) {
        m_enterToSend = stored;
        emit changed();
    }
    loadCache();
}

void GeneralSettingsViewModel::setEnterToSend(bool value)
{
    if (value == m_enterToSend)
        return;
    m_enterToSend = value;
    emit changed();
    if (m_prefs)
        m_prefs->setBool(kEnterToSendKey, value);
}

QString GeneralSettingsViewModel::formatBytes(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    // Below 1024 the count is shown whole, as in "1023 B"; from there on one decimal is used.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"KB", "MB", "GB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Stops at the last unit, so the index stays within the array and larger sizes simply grow:
    // 1536 bytes give "1.5 KB", and 2048 GB give "2048.0 GB".
    while (unit < 2 && value >= 1024) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + u' ' + QLatin1String(units[unit]);
}

QCoro::Task<> GeneralSettingsViewModel::loadCache()
{
    QPointer<GeneralSettingsViewModel> self(this);
    m_loadingCache = true;
    emit changed();
    // This dash is what the page shows if the query throws.
    QString text = QStringLiteral("—");
    try {
        TdClient &td = client();
        const QJsonObject request{{QStringLiteral("@type"), QStringLiteral("getStorageStatisticsFast")}};
        const std::chrono::milliseconds limit = m_limit;
        const QJsonObject answer = co_await td.queryToWithin(request, td.activeClientId(), limit);
        // A missing field reads as 0 and shows as "0 B", unlike a failed query.
        text = formatBytes(answer.value(QStringLiteral("files_size")).toInteger());
    } catch (const std::exception &e) {
        qCWarning(lcGeneral) << "reading the storage statistics failed:" << e.what();
    }
    if (!self)
        co_return;
    self->m_cacheSizeText = text;
    // Reached after success and failure alike, because the exception is caught above; otherwise
    // clearCache() would stay blocked.
    self->m_loadingCache = false;
    emit self->changed();
}

void GeneralSettingsViewModel::clearCache()
{
    // Ignored while the size is being read or a clear is running.
    if (m_loadingCache || m_clearingCache)
        return;
    doClear();
}

QCoro::Task<> GeneralSettingsViewModel::doClear()
{
    QPointer<GeneralSettingsViewModel> self(this);
    m_clearingCache = true;
    emit changed();
    // A failed send is only logged and the flow goes on, so the clearing flag is still reset and
    // the size read again.
    try {
        // Every limit zero; TDLib's defaults choose the file types and chats.
        client().send(QJsonObject{{QStringLiteral("@type"), QStringLiteral("optimizeStorage")},
                                  {QStringLiteral("size"), 0},
                                  {QStringLiteral("ttl"), 0},
                                  {QStringLiteral("count"), 0},
                                  {QStringLiteral("immunity_delay"), 0},
                                  {QStringLiteral("chat_limit"), 0},
                                  {QStringLiteral("return_deleted_file_statistics"), false}});
    } catch (const std::exception &e) {
        qCWarning(lcGeneral) << "clearing the cache failed:" << e.what();
    }
    // The answer is not awaited; the pause stands in for it.
    const std::chrono::milliseconds pause{800};
    co_await Clock::shared().sleep(pause);
    // The page can be closed during the pause.
    if (!self)
        co_return;
    self->m_clearingCache = false;
    emit self->changed();
    // Read after the pause, so the text reflects what has been freed by then.
    self->loadCache();
}

AutoDownloadMediaController *GeneralSettingsViewModel::autoDownload() const
{
    return m_autoDownload ? m_autoDownload.data() : &AutoDownloadMediaController::shared();
}

void GeneralSettingsViewModel::setPage(QQuickItem *page)
{
    // Setting the same page again emits no signal.
    if (page == m_pagePrompts.page())
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void GeneralSettingsViewModel::setMobileHighResImages(bool value) { setHighRes(true, value); }

void GeneralSettingsViewModel::setWifiHighResImages(bool value) { setHighRes(false, value); }

QCoro::Task<> GeneralSettingsViewModel::setHighRes(bool mobile, bool value)
{
    // Needed only for the toast: if the object is gone when the change fails, nothing is shown.
    QPointer<GeneralSettingsViewModel> self(this);
    AutoDownloadMediaController *controller = autoDownload();
    try {
        if (mobile)
            co_await controller->setMobileHighResImages(value);
        else
            co_await controller->setWifiHighResImages(value);
    } catch (const std::exception &) {
        // Prompts set from outside take precedence over those of the page.
        if (self)
            (self->m_prompts ? *self->m_prompts : self->m_pagePrompts)
                .toast(QStringLiteral("generalAutoDownloadFailed"));
    }
}
