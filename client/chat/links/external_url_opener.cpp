/*
 * Passes both opening attempts to QDesktopServices::openUrl and returns its result.
 */
#include "external_url_opener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::openInExternalApplication(const QUrl &url) { return QDesktopServices::openUrl(url); }

bool DesktopUrlOpener::openWithPlatformDefault(const QUrl &url) { return QDesktopServices::openUrl(url); }
