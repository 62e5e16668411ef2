#pragma once

#include <QList>
#include <QString>
#include <optional>

// Loader of ad slots in channel conversations; with ads switched off it never loads one.
class ChannelNativeAdLoader {
public:
    struct Ad {
        QString slot;
    };

    static ChannelNativeAdLoader &instance();

    void loadIfNeeded(const QList<QString> &slots);
    void warmUp();
    std::optional<Ad> adForSlot(const QString &slot) const;
    bool isFailed(const QString &slot) const;
};
