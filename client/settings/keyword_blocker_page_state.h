#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class KeywordBlocker;

// The keyword blocker's page: the filter switch, adding and removing rules, and the
// download of a rule list from the address the user gives.
class KeywordBlockerPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The rules, in list order.
    Q_PROPERTY(QStringList rules READ rules NOTIFY changed)
    Q_PROPERTY(bool filteringEnabled READ filteringEnabled WRITE setFilteringEnabled NOTIFY changed)
    // The stored list address, put into the field when the page opens.
    Q_PROPERTY(QString listUrl READ listUrl NOTIFY changed)
    // A download runs.
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // The page, for its toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit KeywordBlockerPageState(QObject *parent = nullptr);

    // Defaults: the shared blocker, the page's toasts.
    void setBlocker(KeywordBlocker *blocker);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QStringList rules() const;
    bool filteringEnabled() const;
    void setFilteringEnabled(bool value);
    QString listUrl() const;
    bool downloading() const { return m_downloading; }
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    // The field's text as a rule; blank texts and repeats are ignored.
    Q_INVOKABLE void add(const QString &rule);
    Q_INVOKABLE void remove(const QString &rule);
    // Saves the address, then downloads and merges the list (ignored while one runs).
    Q_INVOKABLE void download(const QString &url);

signals:
    void changed();
    void downloadingChanged();
    void pageChanged();

private:
    KeywordBlocker &blocker() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> runDownload();

    QPointer<KeywordBlocker> m_blocker;
    QMetaObject::Connection m_blockerConnection;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_downloading = false;
};
