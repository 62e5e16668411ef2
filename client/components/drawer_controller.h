#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// Whether the UI is in the middle of building a frame. Code that creates or lays out
// views marks it with a scope; notifications made meanwhile wait until it ends.
class UiFrame {
public:
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };
    static bool isBuilding();
    // Runs the callback when the current frame is over (at once when idle).
    static void afterFrame(QObject *context, std::function<void()> callback);
};

// The open state of the side drawer.
class DrawerController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The drawer is shown.
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)

public:
    explicit DrawerController(QObject *parent = nullptr) : QObject(parent) {}
    bool isOpen() const { return m_open; }
    // Both notify even when the state stays.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    bool m_open = false;
};

// The navigation depth of each main tab and the number of open chats that ask to hide
// the phone tab bar. Changes made while a frame is built notify once after it.
class TabBarVisibility : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Holders of a chat suppression.
    Q_PROPERTY(int chatSuppressions READ chatSuppressions NOTIFY changed)

public:
    explicit TabBarVisibility(QObject *parent = nullptr) : QObject(parent) {}

    int chatSuppressions() const { return m_chatSuppressions; }
    // The reported depth of a tab, or -1 when it has not reported.
    Q_INVOKABLE int depthOf(int tab) const { return m_depths.value(tab, -1); }
    Q_INVOKABLE void setDepth(int tab, int depth);
    Q_INVOKABLE void retainChatSuppression();
    Q_INVOKABLE void releaseChatSuppression();

signals:
    void changed();

private:
    void notifySafely();

    QHash<int, int> m_depths;
    int m_chatSuppressions = 0;
    bool m_notifyScheduled = false;
};

// Follows one tab navigator's pages and reports the tab's depth. Routes are any objects;
// only full pages count, not dialogs, sheets or popups.
class TabDepthObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Index of the tab.
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY configChanged)
    // The shared visibility it reports to.
    Q_PROPERTY(TabBarVisibility *visibility READ visibility WRITE setVisibility NOTIFY configChanged)

public:
    explicit TabDepthObserver(QObject *parent = nullptr) : QObject(parent) {}

    int tabIndex() const { return m_tab; }
    void setTabIndex(int tab);
    TabBarVisibility *visibility() const { return m_visibility; }
    void setVisibility(TabBarVisibility *visibility);
    int pageCount() const { return static_cast<int>(m_pages.size()); }

    Q_INVOKABLE void didPush(QObject *route, bool isPage);
    Q_INVOKABLE void didPop(QObject *route, bool isPage);
    Q_INVOKABLE void didRemove(QObject *route, bool isPage) { didPop(route, isPage); }
    Q_INVOKABLE void didReplace(QObject *oldRoute, QObject *newRoute, bool newIsPage);

signals:
    void configChanged();

private:
    void report();

    int m_tab = 0;
    QPointer<TabBarVisibility> m_visibility;
    QList<QObject *> m_pages;
};
