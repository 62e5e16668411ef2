/*
 * Holds one process-wide guarded pointer to the decoy state; it reads as nullptr again once that
 * object is destroyed.
 */
#include "decoy_state.h"

#include <QPointer>

namespace {
QPointer<DecoyState> &installedState()
{
    static QPointer<DecoyState> state;
    return state;
}
} // namespace

DecoyState *DecoyState::installed() { return installedState(); }

void DecoyState::install(DecoyState *state) { installedState() = state; }
