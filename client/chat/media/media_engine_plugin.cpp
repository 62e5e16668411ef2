/*
 * Exports unmangled factory functions, so a loader can find them by their plain names.
 */
#include "media_engine_plugin.h"
#include "qt_media_engine.h"

extern "C" Q_DECL_EXPORT MediaEngine *vesk_create_media_engine() { return new QtMediaEngine; }
#include "qt_video_engine.h"

extern "C" Q_DECL_EXPORT VideoEngine *vesk_create_video_engine() { return new QtVideoEngine; }
