#pragma once

#include "emoji_font_choice.h"
#include "emoji_font_manifest_entry.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

class Preferences;
class QNetworkAccessManager;

// The published emoji fonts: the manifest (network first, the last good copy as
// fallback), one download per font into the font folder with its progress, and
// registration with the text engine under the font's runtime family.
class EmojiFontCatalog : public QObject {
    Q_OBJECT
    // Keys of the fonts being downloaded.
    Q_PROPERTY(QStringList downloadingKeys READ downloadingKeys NOTIFY downloadingKeysChanged)
public:
    struct Options {
        // The font folder; the manifest copy and the font files live here.
        QString directory;
        // HTTPS address of the manifest; empty when none is set.
        QString manifestUrl;
        // Also accept plain HTTP to 127.0.0.1 (the tests' loopback stand-in only).
        bool allowLoopbackHttp = false;
        // Larger font files are refused.
        qint64 maxFontBytes = 128LL * 1024 * 1024;
        // A transfer that stalls this long fails.
        int transferTimeoutMs = 30000;
    };

    explicit EmojiFontCatalog(Options options, QObject *parent = nullptr);
    ~EmojiFontCatalog() override;

    // A manifest address is set (without one the catalogue only has a kept copy, if any).
    bool hasManifestAddress() const { return !m_options.manifestUrl.isEmpty(); }

    // The process's catalogue over the app-support folder and the manifest setting.
    static EmojiFontCatalog &shared();
    // The preference "emojiFontManifestUrl", else the build's default address.
    static QString manifestUrlSetting(const Preferences &prefs);

    const Options &options() const { return m_options; }

    QCoro::Task<QList<EmojiFontManifestEntry>> loadManifest();
    // The runtime family under which the entry's font is registered.
    QCoro::Task<QString> downloadAndLoad(EmojiFontManifestEntry entry);
    // The entry's font, downloaded unless cached and registered, as a choice to apply.
    QCoro::Task<EmojiFontChoice> install(EmojiFontManifestEntry entry);
    // The runtime family of the key's font already on disk, or nothing.
    QCoro::Task<std::optional<QString>> loadCached(QString key);

    static std::optional<EmojiFontManifestEntry> tryParseEntry(const QJsonObject &json, bool allowLoopbackHttp = false);
    // The entries of a manifest document; throws FormatError for a malformed one.
    QList<EmojiFontManifestEntry> parseManifest(const QByteArray &document) const;

    bool isRegistered(const QString &runtimeFamily) const { return m_registered.contains(runtimeFamily); }
    // The family names the text engine gave the font of a runtime family (the engine names
    // a font by the names inside it); empty when the family is not registered.
    QStringList engineFamilies(const QString &runtimeFamily) const { return m_registered.value(runtimeFamily); }

    QStringList downloadingKeys() const;
    Q_INVOKABLE bool isDownloading(const QString &key) const { return m_downloading.contains(key); }

signals:
    // A runtime family was registered.
    void fontRegistered(const QString &runtimeFamily);
    void downloadingKeysChanged();
    // Bytes of a key's font received so far; total is -1 while the size is unknown.
    void downloadProgress(const QString &key, qint64 received, qint64 total);

private:
    struct Fetched;
    // Progress is reported under progressKey unless it is empty.
    QCoro::Task<Fetched> fetch(QString url, qint64 maxBytes, class QIODevice *sink, QString progressKey = {});
    QString manifestPath() const;
    // Registers the file once per family; false when the engine cannot use it.
    bool registerFile(const QString &runtimeFamily, const QString &path);

    Options m_options;
    QNetworkAccessManager *m_http;
    QHash<QString, QStringList> m_registered;
    QSet<QString> m_downloading;
};
