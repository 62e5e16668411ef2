#pragma once

#include "components/screen_prompts.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

class AppLockController;

// The PIN pad over the locked app: up to 12 digits, a try from the fourth digit on (a wrong
// entry is reported only when 12 digits still do not open), backspace, and the forgotten-PIN
// path that switches the lock off and signs the account out.
class AppLockPadState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Digits typed.
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    // The filled circles of the four, and the extra dots after them (up to four).
    Q_PROPERTY(int filledCircles READ filledCircles NOTIFY changed)
    Q_PROPERTY(QString extraDots READ extraDots NOTIFY changed)
    // A PIN was accepted or a reset runs: input is ignored.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The reset confirmation shows in place of the pad.
    Q_PROPERTY(bool showForgot READ showForgot NOTIFY changed)
    // The item whose window shows the toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
public:
    static constexpr int kMaxDigits = 12;
    static constexpr int kFirstTry = 4;

    explicit AppLockPadState(QObject *parent = nullptr);

    // Defaults: the shared controller, the page's toasts.
    void setController(AppLockController *controller) { m_controller = controller; }
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }
    // What signs the active account out after a reset; the app sets it at start.
    static void setSignOut(std::function<void()> signOut);

    int digitCount() const { return int(m_entered.size()); }
    int filledCircles() const { return std::min(digitCount(), 4); }
    QString extraDots() const;
    bool busy() const { return m_busy; }
    bool showForgot() const { return m_showForgot; }
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);

    Q_INVOKABLE void append(const QString &digit);
    Q_INVOKABLE void backspace();
    // "Forgot PIN?": the typed digits go and the confirmation shows.
    Q_INVOKABLE void openForgot();
    Q_INVOKABLE void cancelForgot();
    // "Sign out & reset".
    Q_INVOKABLE void confirmReset();

signals:
    void changed();
    void pageChanged();

private:
    AppLockController &controller() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    void fail();

    AppLockController *m_controller = nullptr;
    ScreenPrompts *m_prompts = nullptr;
    PagePrompts m_pagePrompts;
    QString m_entered;
    bool m_busy = false;
    bool m_showForgot = false;
};
