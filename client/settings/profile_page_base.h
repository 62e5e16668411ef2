#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class TdClient;

// What the account settings pages share: the page that shows their dialogs and toasts, the
// client they talk to (the page's own unless set) and the time TDLib gets for each request.
class ProfilePageBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The page, for its dialogs and toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit ProfilePageBase(QObject *parent = nullptr);

    // Test seams; neither is owned.
    void setClient(TdClient *client) { m_client = client; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    // The time TDLib gets for each request; 20 seconds unless changed.
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

signals:
    void pageChanged();

protected:
    TdClient &client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    // The request to the active account, failing with TdError or a time-out.
    QCoro::Task<QJsonObject> ask(QJsonObject request);

private:
    TdClient *m_client = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    std::chrono::milliseconds m_limit{20000};
};
