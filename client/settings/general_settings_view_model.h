#pragma once

#include "auto_download_media_controller.h"

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

class Preferences;
class TdClient;

// The general settings: the size of TDLib's file cache and its clearing, the automatic
// photo downloads, and the send with Enter switch. The size query has a time limit; a failed or late answer shows "—".
class GeneralSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The shown cache size.
    Q_PROPERTY(QString cacheSizeText READ cacheSizeText NOTIFY changed)
    Q_PROPERTY(bool loadingCache READ loadingCache NOTIFY changed)
    Q_PROPERTY(bool clearingCache READ clearingCache NOTIFY changed)
    // Kept under "enterToSend".
    Q_PROPERTY(bool enterToSend READ enterToSend WRITE setEnterToSend NOTIFY changed)
    // The automatic downloads' switches.
    Q_PROPERTY(AutoDownloadMediaController *autoDownload READ autoDownload CONSTANT)
    // The page, for its toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit GeneralSettingsViewModel(QObject *parent = nullptr);

    void setClient(TdClient *client) { m_client = client; }
    void setPreferences(std::shared_ptr<Preferences> prefs);
    // The time TDLib gets for the size; 10 seconds unless changed.
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // Defaults: the shared ones.
    void setAutoDownload(AutoDownloadMediaController *controller) { m_autoDownload = controller; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    AutoDownloadMediaController *autoDownload() const;
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    QString cacheSizeText() const { return m_cacheSizeText; }
    bool loadingCache() const { return m_loadingCache; }
    bool clearingCache() const { return m_clearingCache; }
    bool enterToSend() const { return m_enterToSend; }
    void setEnterToSend(bool value);

    // Reads the preference and the cache size.
    Q_INVOKABLE void start();
    // Clears the cache, unless a size load or a clearing runs; then reads the size again.
    Q_INVOKABLE void clearCache();
    // A switch of the automatic downloads; a refusal shows a toast (the switch flips back).
    Q_INVOKABLE void setMobileHighResImages(bool value);
    Q_INVOKABLE void setWifiHighResImages(bool value);

    // "0 B", "1.5 KB", "1.0 GB", "1024.0 GB".
    static QString formatBytes(qint64 bytes);

    static const QString kEnterToSendKey;

signals:
    void changed();
    void pageChanged();

private:
    QCoro::Task<> loadCache();
    QCoro::Task<> doClear();
    QCoro::Task<> setHighRes(bool mobile, bool value);
    TdClient &client() const;

    TdClient *m_client = nullptr;
    std::shared_ptr<Preferences> m_prefs;
    QPointer<AutoDownloadMediaController> m_autoDownload;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    std::chrono::milliseconds m_limit{10000};
    QString m_cacheSizeText = QStringLiteral("—");
    bool m_loadingCache = true;
    bool m_clearingCache = false;
    bool m_enterToSend = false;
};
