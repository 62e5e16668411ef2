#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class TdClient;

// The privacy and security hub: the levels of last seen, profile photo and calls, and the
// two-step verification state. A level that could not be read shows as failed, never as a
// level.
class PrivacySecurityViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page, for its dialogs and toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The three rule rows: {setting, titleKey, value}; value is a label key, empty while
    // unknown, "privacyLoadFailed" after a failed read.
    Q_PROPERTY(QVariantList ruleRows READ ruleRows NOTIFY rulesChanged)
    // "privacyEnabled", "privacyDisabled", or empty when unknown.
    Q_PROPERTY(QString passwordLabel READ passwordLabel NOTIFY passwordChanged)
public:
    explicit PrivacySecurityViewModel(QObject *parent = nullptr);

    void setClient(TdClient *client) { m_client = client; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    // The time TDLib gets for each read; 20 seconds unless changed.
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    // The account-deletion page; empty: the entry says it is not available.
    void setDeleteAccountUrl(const QString &url) { m_deleteUrl = url; }

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    QVariantList ruleRows() const;
    QString passwordLabel() const { return m_passwordLabel; }

    // Reads the three rules side by side, then the password state.
    Q_INVOKABLE void load();
    // Reads one rule again (after its rule page closed).
    Q_INVOKABLE void reloadRule(const QString &setting);
    // Asks, then opens the account-deletion page in the browser.
    Q_INVOKABLE void deleteAccount();

    static const QStringList &settings();

signals:
    void pageChanged();
    void rulesChanged();
    void passwordChanged();
    // The browser is asked to open the address.
    void urlOpened(const QString &url);

private:
    QCoro::Task<> loadRule(QString setting);
    QCoro::Task<> loadPassword();
    QCoro::Task<> confirmDelete();
    TdClient &client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    TdClient *m_client = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    std::chrono::milliseconds m_limit{20000};
    QString m_deleteUrl;
    QHash<QString, QString> m_labels;
    QString m_passwordLabel;
};

// One privacy setting set to one of the three levels; the user's allow and deny exceptions
// are kept. A refused change puts the previous level back with a toast.
class PrivacyRuleViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The setting's "@type".
    Q_PROPERTY(QString settingType READ settingType WRITE setSettingType NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The read failed: no level is shown and none can be chosen.
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
    // The level shown (0 everyone, 1 contacts, 2 nobody), -1 for none.
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    // A change is on its way to TDLib.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The exceptions kept beside the level.
    Q_PROPERTY(int exceptionCount READ exceptionCount NOTIFY changed)
public:
    explicit PrivacyRuleViewModel(QObject *parent = nullptr);

    void setClient(TdClient *client) { m_client = client; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    QString settingType() const { return m_setting; }
    void setSettingType(const QString &type);
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    int selected() const { return m_selected; }
    bool saving() const { return m_writing; }
    int exceptionCount() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void select(int index);

signals:
    void pageChanged();
    void changed();

private:
    QCoro::Task<> doLoad();
    QCoro::Task<> write(int index, int previous);
    TdClient &client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    TdClient *m_client = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    std::chrono::milliseconds m_limit{20000};
    QString m_setting;
    QJsonArray m_rules;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_writing = false;
    int m_selected = -1;
};
