/*
 * Forwards the host's view to AppStartup, which holds the whole start sequence.
 */
#include "app_entry.h"

#include "app_startup.h"

namespace vesk {

void startApp(QQuickView &view) { AppStartup::start(view); }

} // namespace vesk
