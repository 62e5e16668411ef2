#pragma once

// Every test starts with a fresh scripted TDLib, unless the program keeps one app and its
// world for all its tests (the real window's programs start the whole app once).
void keepScriptedTdAcrossTests(bool keep);
