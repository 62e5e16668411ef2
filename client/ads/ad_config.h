#pragma once

#include <QCoro/QCoroTask>

// Native ads in channel conversations, switched off in every build.
namespace AdConfig {
constexpr bool adsEnabled = false;
}

// Starts the advertising client; returns at once because ads are switched off.
QCoro::Task<> initAds();
