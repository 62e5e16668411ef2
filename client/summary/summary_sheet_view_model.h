#pragma once

#include "components/screen_prompts.h"
#include "summary_image_files.h"
#include "summary_result.h"
#include "summary_share_image.h"
#include "tdlib/td_client.h"
#include "translation/web_request.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "summary_controller.h"

// The summary sheet of one chat: the range, a run of the summary (from the cache on the
// first run only), and copying, forwarding and sharing the result. Work that ends after the
// sheet went is dropped; every failure shows in the sheet or as a toast.
class SummarySheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The chat and its title (may be empty).
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatChanged)
    Q_PROPERTY(QString chatTitle READ chatTitle WRITE setChatTitle NOTIFY chatChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY chatChanged)
    // The selected range: 0 the past 24 hours, 1 seven days, 2 the recent messages.
    Q_PROPERTY(int range READ range NOTIFY stateChanged)
    // The range chips' labels, in order.
    Q_PROPERTY(QStringList rangeLabels READ rangeLabels CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The error code of the last run ("not_configured", "empty", "timeout", or a failure), or empty.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // The error as the user reads it.
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // A result is shown: set and not loading.
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    Q_PROPERTY(bool sparse READ sparse NOTIFY stateChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY stateChanged)
    // The result shown: its title ("Chat summary" when it has none), bullets and to-do line.
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY stateChanged)
    Q_PROPERTY(QStringList bullets READ bullets NOTIFY stateChanged)
    Q_PROPERTY(QString todoText READ todoText NOTIFY stateChanged)
    // The deployment's base address, shown in the setup notice.
    Q_PROPERTY(QString defaultBaseUrl READ defaultBaseUrl CONSTANT)
public:
    explicit SummarySheetViewModel(QObject *parent = nullptr);
    ~SummarySheetViewModel() override;

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 id);
    QString chatTitle() const { return m_chatTitle; }
    void setChatTitle(const QString &title);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    int range() const { return int(m_range); }
    static QStringList rangeLabels();
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QString errorText() const;
    bool hasResult() const { return m_result && !m_loading; }
    bool sparse() const { return m_sparse; }
    bool sharing() const { return m_sharing; }
    QString resultTitle() const;
    QStringList bullets() const;
    QString todoText() const;
    QString defaultBaseUrl() const;

    // The first run after the sheet shows: the only one that may take the cache.
    Q_INVOKABLE void start();
    // Refresh: a new run past the cache.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectRange(int range);
    Q_INVOKABLE void copy();
    // Sends the share text to a picked chat, with a toast of the outcome.
    Q_INVOKABLE void forwardTo(qint64 chatId, const QString &title);
    Q_INVOKABLE void shareImage();
    // The settings page the setup notice opened was closed: a new run.
    Q_INVOKABLE void settingsClosed();

    // The text that is copied and forwarded.
    QString shareText() const;
    // The label of a range, as the chips, the request and the image show it.
    static QString rangeLabel(SummaryTimeRange range);
    // The share image's look: the theme's brand colour, brightness and fonts.
    static SummaryShareStyle currentShareStyle();
    // The file name of the shared image.
    static QString imageBaseName(const QString &chatTitle);

    // Test seams: the client (the engine's unless set), the controller (the shared one unless
    // set), the prompts (the page's unless set), the platform's share and save parts, and how
    // long the service may take.
    void setClient(TdClient *client) { m_client = client; }
    void setController(SummaryController *controller);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    void setPlatform(SummaryImageFiles::Platform platform) { m_platform = std::move(platform); }
    void setServiceLimits(std::optional<WebRequest::Limits> limits) { m_limits = limits; }

signals:
    void chatChanged();
    void stateChanged();

private:
    QCoro::Task<> run(bool force);
    QCoro::Task<> send(qint64 chatId, QString title, QString text);
    QCoro::Task<> share();
    SummaryController &controller() const;
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    qint64 m_chatId = 0;
    QString m_chatTitle;
    SummaryTimeRange m_range = SummaryTimeRange::hours24;
    std::optional<SummaryResult> m_result;
    bool m_loading = false;
    QString m_error;
    bool m_sparse = false;
    bool m_sharing = false;
    bool m_started = false;
    // Counts the runs; an answer of an older run is dropped.
    int m_generation = 0;
    QPointer<TdClient> m_client;
    QPointer<SummaryController> m_controller;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    SummaryImageFiles::Platform m_platform = SummaryImageFiles::Platform::defaults();
    std::optional<WebRequest::Limits> m_limits;
};
