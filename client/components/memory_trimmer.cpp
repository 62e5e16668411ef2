/*
 * Gathers requests to free memory into one delayed pass over the QML engine, the windows' scene
 * resources and the process memory. trimSoon() and trimCaches() only arm the shared single-shot
 * timer, and trimNow() does the work when it fires or when called directly.
 */
#include "memory_trimmer.h"

#include "platform/memory_trim.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcTrimmer, "vesk.components.memory", QtWarningMsg)

MemoryTrimmer &MemoryTrimmer::shared()
{
    static MemoryTrimmer *trimmer = new MemoryTrimmer;
    return *trimmer;
}

MemoryTrimmer *MemoryTrimmer::create(QQmlEngine *engine, QJSEngine *)
{
    MemoryTrimmer *trimmer = &shared();
    if (!trimmer->m_engine)
        trimmer->m_engine = engine;
    // Keeps the QML engine from deleting an object that C++ code also reaches through shared().
    QQmlEngine::setObjectOwnership(trimmer, QQmlEngine::CppOwnership);
    return trimmer;
}

MemoryTrimmer::MemoryTrimmer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMs);
    connect(&m_timer, &QTimer::timeout, this, &MemoryTrimmer::trimNow);
}

// Starting a running timer restarts it: calls at 0 and 1000 ms give one trim at 2500 ms.
void MemoryTrimmer::trimSoon() { m_timer.start(); }

void MemoryTrimmer::trimCaches()
{
    emit cachesTrimRequested();
    trimSoon();
}

void MemoryTrimmer::trimNow()
{
    // A direct call also settles a pending request, which would otherwise trim again.
    m_timer.stop();
    if (m_engine) {
        m_engine->collectGarbage();
        m_engine->trimComponentCache();
    }
    // The scene's caches of what no item shows any more: glyphs, textures, unused pictures.
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            quick->releaseResources();
    }
    const qint64 dropped = MemoryTrim::trim();
    ++m_trims;
    qCDebug(lcTrimmer) << "trimmed; code pages dropped:" << dropped / 1024 << "KiB";
}
