#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

class Preferences;
class QNetworkAccessManager;

// The web-font catalogue of the text-font chain and the code font: a list of families with
// their font files, read from an address the user or the build sets (none by default), and
// the files downloaded once each into the web-font folder and registered with the text
// engine. A file is kept as "<family>_<variant>_<sha256>.ttf"; only https addresses (and
// loopback http where asked, for tests), files up to a size limit, files that match the
// catalogue's digest when it gives one, and files that parse as a font are kept and used.
class WebFontCatalog : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The web-font folder; nothing else lives there.
        QString directory;
        // Address of the catalogue; empty when none is set.
        QString catalogUrl;
        bool allowLoopbackHttp = false;
        qint64 maxFontBytes = 32LL * 1024 * 1024;
        qint64 maxCatalogBytes = 8LL * 1024 * 1024;
        int transferTimeoutMs = 30000;
    };
    struct FontFile {
        QString url;
        // Lower-case hex; empty when the catalogue gives none.
        QString sha256;
    };

    explicit WebFontCatalog(Options options, QObject *parent = nullptr);
    ~WebFontCatalog() override;

    // The process's catalogue over the app-support folder and the address setting.
    static WebFontCatalog &shared();
    // Replaces the shared catalogue (tests); nullptr returns to the process's own.
    static void setShared(WebFontCatalog *catalog);
    // The preference "webFontCatalogUrl", else the build's default address.
    static QString catalogUrlSetting(const Preferences &prefs);

    const Options &options() const { return m_options; }

    // The catalogue's family names in ascending character order; the last good copy when
    // the address fails; empty when there is neither.
    QCoro::Task<QStringList> families();
    // Loads the family's regular file from the folder, or downloads it first, and registers
    // it; the names the text engine knows it by. Throws when it cannot be had.
    QCoro::Task<QStringList> load(QString family);
    // Registers a family whose file is already in the folder; no download.
    bool loadCached(const QString &family);

    // The text engine's names of a loaded family, by its name or its "google:" name; nothing
    // for a family not loaded.
    std::optional<QStringList> engineFamilies(const QString &name) const;
    bool isLoaded(const QString &family) const { return m_loaded.contains(family); }
    Q_INVOKABLE bool isLoading(const QString &family) const { return m_loading.contains(family); }

    // A family name that can become part of a file name.
    static bool isSafeFamily(const QString &family);
    static QString cacheFileName(const QString &family, const QString &variant, const QString &sha256);
    // The catalogue's families and their regular files; throws FormatError for a malformed one.
    static QHash<QString, FontFile> parseCatalog(const QByteArray &document, bool allowLoopbackHttp);

signals:
    // A family was registered with the text engine.
    void fontLoaded(const QString &family);
    // A download of the family ended, loaded or not.
    void loadFinished(const QString &family, bool ok);

private:
    struct Fetched {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<Fetched> fetch(QString url, qint64 maxBytes);
    QCoro::Task<> ensureCatalog();
    QString catalogCopyPath() const;
    // The family's regular file in the folder, or empty.
    QString cachedFile(const QString &family) const;
    bool registerData(const QString &family, const QByteArray &data);

    Options m_options;
    QNetworkAccessManager *m_http;
    std::optional<QHash<QString, FontFile>> m_catalog;
    QHash<QString, QStringList> m_loaded;
    QSet<QString> m_loading;
};
