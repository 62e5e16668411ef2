/*
 * Provides one thread pool for decode work, made on first use, and counts decodes on the
 * application's thread apart from those elsewhere.
 */
#include "sticker_decode_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

QAtomicInteger<int> StickerDecodePool::s_off;
QAtomicInteger<int> StickerDecodePool::s_on;

QThreadPool &StickerDecodePool::pool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        // 8 ideal threads give 4 workers, 3 give 2, and 1 still gives 1.
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        p->setExpiryTimeout(10000);
        return p;
    }();
    return *pool;
}

void StickerDecodePool::noteDecodeOnCurrentThread()
{
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        s_on.fetchAndAddRelaxed(1);
    else
        s_off.fetchAndAddRelaxed(1);
}
