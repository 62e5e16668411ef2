#pragma once

#include <QByteArray>

// Start-up marks: one log line per named moment, on the category "vesk.startup", as
// milliseconds since the process began (or since the time the launcher put into
// VESK_STARTUP_T0, in nanoseconds of the realtime clock, so that a benchmark can measure
// from the moment it launched the program). Each name is logged once.
namespace StartupMarks {

void mark(const QByteArray &name);
// Milliseconds since the start the marks are measured from.
double elapsedMs();

} // namespace StartupMarks
