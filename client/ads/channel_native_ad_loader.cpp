/*
 * Answers for ad slots without keeping any state: requests to load do nothing, and a lookup finds
 * no ad while reporting no failure, so a slot counts as empty rather than failed.
 */
#include "channel_native_ad_loader.h"

#include "ad_config.h"

ChannelNativeAdLoader &ChannelNativeAdLoader::instance()
{
    static ChannelNativeAdLoader loader;
    return loader;
}

void ChannelNativeAdLoader::loadIfNeeded(const QList<QString> &)
{
    if (!AdConfig::adsEnabled)
        return;
}

void ChannelNativeAdLoader::warmUp()
{
    if (!AdConfig::adsEnabled)
        return;
}

std::optional<ChannelNativeAdLoader::Ad> ChannelNativeAdLoader::adForSlot(const QString &) const
{
    return std::nullopt;
}

bool ChannelNativeAdLoader::isFailed(const QString &) const { return false; }
