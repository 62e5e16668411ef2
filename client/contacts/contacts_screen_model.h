#pragma once

#include "components/screen_prompts.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

class TdClient;

// What the find-people and creation screens' models share: their client, and the page over
// whose window they show toasts.
class ContactsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the contacts screens' models")
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    // client: nullptr for the client of the engine that made it.
    explicit ContactsScreenModel(TdClient *client, QObject *parent = nullptr);

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    // The address of a local file, for images shown from it.
    Q_INVOKABLE static QUrl fileUrl(const QString &path);

signals:
    void pageChanged();

protected:
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    void toast(const QString &keyOrText) { prompts().toast(keyOrText); }

private:
    QPointer<TdClient> m_client;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
};
