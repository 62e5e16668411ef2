#pragma once

#include "components/screen_prompts.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "daily_summary_store.h"
#include "summary_controller.h"

// The daily summary sheet of one chat: its schedule in the active account, followed live.
// Switching on while the summary service is not set up asks for the settings first.
class DailySummarySettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY changed)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    // The send time as "HH:mm".
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
public:
    explicit DailySummarySettingsViewModel(QObject *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 id);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    bool enabled() const;
    int hour() const;
    int minute() const;
    QString timeText() const;

    // The switch's new value; false when the settings must come first (needsSetup()).
    Q_INVOKABLE bool setEnabled(bool on);
    // The settings page that setEnabled asked for was closed: on when now set up.
    Q_INVOKABLE void setupClosed();
    Q_INVOKABLE void setSendTime(int hour, int minute);

    // Test seams: the store (the shared one unless set), the controller, the prompts.
    void setStore(DailySummaryStore *store);
    void setController(SummaryController *controller) { m_controller = controller; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

signals:
    void changed();
    // The summary service must be set up before the switch goes on.
    void needsSetup();

private:
    DailySummaryStore *store() const;
    SummaryController &controller() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    qint64 m_chatId = 0;
    QPointer<DailySummaryStore> m_store;
    QMetaObject::Connection m_storeConnection;
    QPointer<SummaryController> m_controller;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_waitingForSetup = false;
};
