#pragma once

class MediaEngine;

// The playback plugin's file and its one symbol: makes the engine, which lives as long as
// the process.
inline constexpr char kMediaEnginePluginName[] = "libVeskMediaEngine.so";
inline constexpr char kMediaEngineCreateSymbol[] = "vesk_create_media_engine";
using MediaEngineCreateFunction = MediaEngine *(*)();

class VideoEngine;

// The same plugin's video engine, also living as long as the process.
inline constexpr char kVideoEngineCreateSymbol[] = "vesk_create_video_engine";
using VideoEngineCreateFunction = VideoEngine *(*)();
