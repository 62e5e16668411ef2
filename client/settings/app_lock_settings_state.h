#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class AppLockController;

// The app lock's settings page: the lock switch, "Change PIN" and the decoy PIN switch, with
// PINs typed in a small dialog. In the decoy state the lock shows as off and nothing changes.
class AppLockSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The lock as the page shows it: off in the decoy state.
    Q_PROPERTY(bool shownEnabled READ shownEnabled NOTIFY changed)
    Q_PROPERTY(bool hasDecoyPin READ hasDecoyPin NOTIFY changed)
    // The PIN dialog: open, its title and hint keys.
    Q_PROPERTY(bool pinDialogOpen READ pinDialogOpen NOTIFY pinDialogChanged)
    Q_PROPERTY(QString pinDialogTitle READ pinDialogTitle NOTIFY pinDialogChanged)
    Q_PROPERTY(QString pinDialogHint READ pinDialogHint NOTIFY pinDialogChanged)
    // The page, for its toasts and confirmation.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    explicit AppLockSettingsState(QObject *parent = nullptr);
    ~AppLockSettingsState() override;

    // Defaults: the shared controller, the page's prompts.
    void setController(AppLockController *controller);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    bool shownEnabled() const;
    bool hasDecoyPin() const;
    bool pinDialogOpen() const { return m_dialogOpen; }
    QString pinDialogTitle() const { return m_dialogTitle; }
    QString pinDialogHint() const { return m_dialogHint; }
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    // The lock switch: on asks for a new PIN twice, off asks for a confirmation.
    Q_INVOKABLE void setLockEnabled(bool value);
    Q_INVOKABLE void changePin();
    // The decoy switch: on asks for the decoy PIN, off removes it.
    Q_INVOKABLE void setDecoyEnabled(bool value);
    // The dialog's OK: a valid PIN (trimmed) closes it, anything else shows "Wrong PIN" and
    // keeps it open. Answers whether it closed.
    Q_INVOKABLE bool submitPin(const QString &text);
    // Enter in the dialog's field: closes it only with a valid PIN.
    Q_INVOKABLE bool enterPin(const QString &text);
    // Cancel, or the backdrop.
    Q_INVOKABLE void cancelPin();

signals:
    void changed();
    void pinDialogChanged();
    void pageChanged();
    // The dialog closed (its answer is kept until the prompt takes it).
    void pinDialogClosed();

private:
    AppLockController &controller() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    QCoro::Task<std::optional<QString>> promptPin(QString hint, QString title);
    QCoro::Task<std::optional<QString>> promptNewPin();
    QCoro::Task<> switchOn();
    QCoro::Task<> switchOff();
    QCoro::Task<> askDecoy();
    void closeDialog(std::optional<QString> pin);
    void reportRefusal(int result);

    QPointer<AppLockController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    bool m_dialogOpen = false;
    QString m_dialogTitle;
    QString m_dialogHint;
    // The last dialog's answer: the PIN or none; unset while it is open.
    std::optional<std::optional<QString>> m_answer;
};
