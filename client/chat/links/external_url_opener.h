#pragma once

#include <QUrl>

// Hands a URL to the system: the application registered for its scheme, else the
// platform's default handling.
class ExternalUrlOpener {
public:
    virtual ~ExternalUrlOpener() = default;
    virtual bool openInExternalApplication(const QUrl &url) = 0;
    virtual bool openWithPlatformDefault(const QUrl &url) = 0;
};

// Over QDesktopServices::openUrl, which on this platform is one facility for both
// attempts.
class DesktopUrlOpener : public ExternalUrlOpener {
public:
    bool openInExternalApplication(const QUrl &url) override;
    bool openWithPlatformDefault(const QUrl &url) override;
};
