/*
 * Gives a loader one C symbol to look up, which returns a function table that lives in static
 * storage.
 */
#include "session_string_plugin.h"

#include "session_string_layer.h"

extern "C" __attribute__((visibility("default"))) const SessionLayerFunctions *vesk_session_layer()
{
    static const SessionLayerFunctions functions{&session_layer::exportSessionString,
                                                 &session_layer::importSessionString, &session_layer::lastError};
    return &functions;
}
