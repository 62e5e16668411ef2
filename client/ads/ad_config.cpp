/*
 * A coroutine that leaves at its first check while the compile-time ads constant is false.
 */
#include "ad_config.h"

QCoro::Task<> initAds()
{
    if (!AdConfig::adsEnabled)
        co_return;
}
