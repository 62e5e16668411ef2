#pragma once

#include "crash_event.h"

#include <QString>

// Keeps a failed web-font download from surfacing: such errors are dropped from the
// message handler and from crash reports; every other error passes unchanged.
namespace NonFatalFontErrors {

bool isFontLoadFailureText(const QString &text);
bool isFontLoadFailureEvent(const CrashEvent &event);

// Installs the message-handler filter over the handler in place.
void install();

} // namespace NonFatalFontErrors
