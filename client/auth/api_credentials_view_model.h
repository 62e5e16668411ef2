#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;

// The custom API credentials screen: a switch and the id and hash fields over the stored
// record. Edits stay here until Save; a save that succeeds closes the screen with true.
class ApiCredentialsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page whose window shows the failure toast.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The custom-credentials switch.
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // The API id field; digits only.
    Q_PROPERTY(QString apiIdText READ apiIdText WRITE setApiIdText NOTIFY changed)
    // The API hash field, as typed.
    Q_PROPERTY(QString apiHashText READ apiHashText WRITE setApiHashText NOTIFY changed)
    // The stored record is being read.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A save runs.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // Save may run: always with the switch off; otherwise an id above 0 and a hash.
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
    // Why the typed API id cannot be saved, shown under the fields; empty when it can.
    Q_PROPERTY(QString apiIdError READ apiIdError NOTIFY changed)
public:
    explicit ApiCredentialsViewModel(QObject *parent = nullptr);

    // Test seams: the store (the process-wide one unless set) and the toasts. Not owned.
    void setPreferences(std::shared_ptr<Preferences> prefs) { m_prefs = std::move(prefs); }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value);
    QString apiIdText() const { return m_apiIdText; }
    void setApiIdText(const QString &text);
    QString apiHashText() const { return m_apiHashText; }
    void setApiHashText(const QString &text);
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool valid() const;
    QString apiIdError() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void save();
    // The back control: closes with no value.
    Q_INVOKABLE void back();

signals:
    void pageChanged();
    void changed();
    // A save succeeded; emitted before the screen asks to close.
    void saved();
    // The screen asks to close with the result (true, or invalid for no value).
    void closeRequested(const QVariant &result);

private:
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<> runLoad();
    QCoro::Task<> runSave();
    void close(const QVariant &result);

    std::shared_ptr<Preferences> m_prefs;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_enabled = false;
    QString m_apiIdText;
    QString m_apiHashText;
    bool m_loading = true;
    bool m_saving = false;
    bool m_closed = false;
};
