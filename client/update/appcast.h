#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVersionNumber>
#include <optional>

// One release of an appcast feed.
struct AppcastItem {
    QString title;
    QString description;
    QString versionString;
    QString displayVersion;
    QString osString;
    QString minimumSystemVersion;
    QString maximumSystemVersion;
    QString minimumUpdateVersion;
    bool criticalUpdate = false;
    QString link;
    QString releaseNotesLink;
    QString fileUrl;
    QStringList tags;

    // The version as numbers; null when the text is not a version.
    QVersionNumber version() const;
    // Where the release is shown to the user: the item's link, else its notes, else its file.
    QString releasePage() const;
};

// An appcast document (RSS with per-item release fields) and the choice of the release to
// offer.
namespace Appcast {

struct ParseResult {
    QList<AppcastItem> items;
    // Why the feed could not be read; empty when it could.
    QString error;
};

// Reads every item of the feed; a document that is not well-formed RSS gives an error.
ParseResult parse(const QByteArray &document);

// "1", "1.2", "1.2.3" or "1.2.3.4", digits only: a version; anything else is none.
QVersionNumber parseVersion(const QString &text);

// The newest release for this system that is newer than the running version, not ignored
// and offered over https; none when there is none. Every item passed over for a fault
// (no usable version, a link that is not https) adds a line to `skipped`.
std::optional<AppcastItem> bestUpdate(const QList<AppcastItem> &items, const QVersionNumber &current,
                                      const QString &osName, const QVersionNumber &osVersion,
                                      const QString &ignoredVersion, QStringList *skipped = nullptr);

} // namespace Appcast
