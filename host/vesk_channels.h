#pragma once

#include <QStringList>
#include <QVariant>

class AppDelegate;

// The host's platform channels.
class VeskChannels {
public:
    // Creates every host channel in its order and installs its handler. Gives the names
    // in the order they were registered.
    static QStringList registerChannels(AppDelegate &delegate);

    static QVariant readClipboardImage();
    static QStringList readClipboardFiles();
};
