#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The start's first real screen: the "first-screen" mark, and the release of the work that
// waits for it (FirstScreenGate), come with the first frame the window swaps after that
// screen is in the scene. A content screen (the login screen, the chat list with its rows)
// reports itself with shown(); it counts once the start allows content to be the first
// screen (allowContent(), when no sheet of the start covers it). A start whose first screen
// is a sheet marks it with markAfterNextFrame().
class FirstScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The first screen's frame is on screen; work kept for after it may start.
    Q_PROPERTY(bool marked READ marked NOTIFY markedChanged)
public:
    // After the first screen, the memory the start used and no longer needs is given back.
    static constexpr int kTrimAfterMs = 3000;

    static FirstScreen &shared();
    static FirstScreen *create(class QQmlEngine *, class QJSEngine *);

    // A content screen is in the window's scene; the mark waits for allowContent().
    Q_INVOKABLE void shown(QQuickWindow *window);
    // The content below the start's sheets is what the window shows.
    void allowContent();
    // Marks after the window's next swapped frame, whatever was reported.
    void markAfterNextFrame(QQuickWindow *window);

    // Logs the mark name at the swap of the first frame synchronised after this call, then
    // runs then on context's thread (unless context is gone).
    static void markNextFrame(QQuickWindow *window, const QByteArray &name, QObject *context,
                              std::function<void()> then = {});

    bool contentAllowed() const { return m_allowed; }
    bool marked() const { return m_marked; }
    // Forgets what was reported (for tests that start the app again).
    void reset();

signals:
    // After the mark was logged.
    void markedChanged();

private:
    explicit FirstScreen(QObject *parent = nullptr) : QObject(parent) {}
    void finishMark();

    bool m_allowed = false;
    bool m_marked = false;
    bool m_pending = false;
    QPointer<QQuickWindow> m_shownIn;
};
