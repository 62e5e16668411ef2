#pragma once

#include <QObject>

#include <functional>

// Work that can wait until the first screen is on screen, such as keyring reads that block
// the UI thread. While the start holds the gate, later() keeps the work until release(), or
// until kFallbackMs after hold() when no first screen comes; otherwise it runs at once.
namespace FirstScreenGate {

constexpr int kFallbackMs = 3000;

void hold();
void release();
bool isHeld();
// Runs work on context's thread, unless context is gone by then.
void later(QObject *context, std::function<void()> work);

} // namespace FirstScreenGate
