#pragma once

#include "fake_td_control.h"

#include <QString>

// The scripted TDLib that the app loads in this test process (VESK_TDJSON), or another
// build of it opened by path.
FakeTdControl &fakeTd();
FakeTdControl *fakeTdAt(const QString &libraryPath);

// Paths of the stand-in's builds and of the real TDLib.
QString fakeTdPath();
QString fakeTdBarePath();
QString fakeTdLegacyPath();
QString fakeTdBothPath();
// Export and import without the last-error function.
QString fakeTdNoLastErrorPath();
QString realTdPath();
