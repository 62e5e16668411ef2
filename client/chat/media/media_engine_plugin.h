#pragma once

class MediaEngine;

// The playback plugin's file and its one symbol: makes the engine, which lives as long as
// the process.
inline constexpr char kMediaEnginePluginName[] = "libVeskMediaEngine.so";
inline constexpr char kMediaEngineCreateSymbol[] = "vesk_create_media_engine";
using MediaEngineCreateFunction = MediaEngine *(*)();
