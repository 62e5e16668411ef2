#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Gives memory back once a screen has gone (a chat closed, the window hidden): the QML
// engine's garbage and unused components, then the heap and the idle compiler code
// (MemoryTrim). Requests within a short while make one trim.
class MemoryTrimmer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr int kSettleMs = 1500;

    static MemoryTrimmer &shared();
    static MemoryTrimmer *create(QQmlEngine *engine, class QJSEngine *);

    // The engine whose garbage is collected first.
    void setEngine(QQmlEngine *engine) { m_engine = engine; }
    // Trims after kSettleMs (a later call moves it on), once what went is deleted.
    Q_INVOKABLE void trimSoon();
    // Trims now.
    void trimNow();
    // The window went out of sight: caches are emptied too, then a trim follows.
    void trimCaches();
    int trims() const { return m_trims; }

signals:
    // Caches with their own limits empty themselves on it.
    void cachesTrimRequested();

private:
    explicit MemoryTrimmer(QObject *parent = nullptr);

    QPointer<QQmlEngine> m_engine;
    QTimer m_timer;
    int m_trims = 0;
};
