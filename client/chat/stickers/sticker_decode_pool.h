#pragma once

#include <QAtomicInteger>
#include <QThreadPool>

// The worker threads that inflate, parse and decode stickers and media; the UI thread
// never decodes. Counts where decoding ran, so that tests can check it.
class StickerDecodePool {
public:
    static QThreadPool &pool();
    // Called at the start of every decoding step.
    static void noteDecodeOnCurrentThread();
    static int decodesOffUiThread() { return s_off.loadRelaxed(); }
    static int decodesOnUiThread() { return s_on.loadRelaxed(); }

private:
    static QAtomicInteger<int> s_off;
    static QAtomicInteger<int> s_on;
};
