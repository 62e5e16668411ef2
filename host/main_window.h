#pragma once

#include <QQuickView>
#include <QTimer>

class AppDelegate;
class Preferences;

// The one main window: the app's view, at least 720 × 480, its frame remembered from one
// run to the next. Ctrl+Q asks to quit; closing it asks to quit while the application
// quits on its last window's close (no tray), and only hides it otherwise.
class MainWindow : public QQuickView {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 480;
    static inline const QString kFrameKey = QStringLiteral("VeskMainWindow");

    MainWindow();
    ~MainWindow() override;

    // Registers the host's channels (when there is a delegate), sets the window up and
    // starts the app in it.
    void setUp(AppDelegate *delegate);
    // The window's own set-up: title, launch colour, size rules, the remembered frame.
    void setUpWindow();

    // The frame a saved frame comes up with: the same origin, at least the minimum size.
    static QRect clampedFrame(const QRect &frame);

    // Saves a frame change whose save is still pending.
    void flushFrame();

signals:
    // The user asked to quit the application.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void frameChanged();
    void restoreFrame();
    void saveFrame();

    QTimer m_saveTimer;
    bool m_frameRestored = false;
};
