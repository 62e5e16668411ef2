#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

class QQuickWindow;
class QTimer;

// The toasts of one window's overlay. Every toast is its own row with its own timers:
// 220 ms in, 1400 ms shown, 220 ms out, then removed. There is no queue.
class ToastCenter : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    // The window whose overlay shows these toasts.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    enum Role { MessageRole = Qt::UserRole + 1, LeavingRole, ToastIdRole };
    Q_ENUM(Role)

    static constexpr int kSlideMs = 220;
    static constexpr int kHoldMs = 1400;

    explicit ToastCenter(QObject *parent = nullptr);
    ~ToastCenter() override;

    // The overlay of a window, if one is shown.
    static ToastCenter *forWindow(QQuickWindow *window);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows the key's text in the current locale (a text that is no key as it is).
    Q_INVOKABLE void showToast(const QString &key);
    // Shows a ready text.
    Q_INVOKABLE void showToastOverlay(const QString &text);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

signals:
    void windowChanged();
    // A toast has finished and left the overlay.
    void toastDone(int toastId);

private:
    struct Entry {
        int id = 0;
        QString message;
        bool leaving = false;
    };
    int rowOf(int id) const;
    void startLeaving(int id);
    void finish(int id);

    QList<Entry> m_entries;
    int m_nextId = 1;
    QPointer<QQuickWindow> m_window;
};

// Shows a toast over the window of the item; nothing when that window has no overlay.
void showToast(QQuickItem *context, const QString &key);
