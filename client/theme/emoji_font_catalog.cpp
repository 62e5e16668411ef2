/*
 * Fetches a manifest of emoji fonts, downloads a chosen font into a local folder and registers it
 * with Qt. The manifest and the fonts both come through fetch, which checks the address and can
 * cap the size. install wraps downloadAndLoad, which streams into a partial file, verifies it,
 * moves it into place and passes it to registerFile; loadCached gets to registerFile from the
 * folder alone, without the network. m_downloading keeps two downloads of one key apart, and
 * m_registered makes each runtime family load once.
 */
#include "emoji_font_catalog.h"

#include "emoji_font_choice.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcTheme)

#ifndef VESK_EMOJI_FONT_MANIFEST_URL
#define VESK_EMOJI_FONT_MANIFEST_URL ""
#endif

struct EmojiFontCatalog::Fetched {
    int status = 0;
    // Stays empty when fetch was given a sink, because the bytes then go there.
    QByteArray body;
};

namespace {

// fetch returns any HTTP status it receives, so its callers use this to turn a 404, for example,
// into an error.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

StateError httpError(int status) { return StateError(QStringLiteral("HTTP ") + QString::number(status)); }

} // namespace

// The network manager is a child of the catalogue and its replies are children of the manager, so
// destroying the catalogue also deletes running replies. fetch notices that through its QPointer.
EmojiFontCatalog::EmojiFontCatalog(Options options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_http(new QNetworkAccessManager(this))
{}

EmojiFontCatalog::~EmojiFontCatalog() = default;

EmojiFontCatalog &EmojiFontCatalog::shared()
{
    // Built on the first call and never deleted, so it isn't torn down during static destruction.
    // The manifest address is read from the preferences at that moment; a later change of the
    // preference doesn't alter these options.
    static EmojiFontCatalog *catalog = [] {
        Options options;
        options.directory
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/emoji_fonts");
        options.manifestUrl = manifestUrlSetting(*Preferences::shared());
        return new EmojiFontCatalog(std::move(options));
    }();
    return *catalog;
}

QString EmojiFontCatalog::manifestUrlSetting(const Preferences &prefs)
{
    // Trimming makes a stored value of nothing but spaces count as unset, so the build's default
    // address applies.
    const QString stored = prefs.getString(QStringLiteral("emojiFontManifestUrl")).value_or(QString()).trimmed();
    return stored.isEmpty() ? QStringLiteral(VESK_EMOJI_FONT_MANIFEST_URL) : stored;
}

QString EmojiFontCatalog::manifestPath() const { return m_options.directory + QStringLiteral("/manifest.json"); }

std::optional<EmojiFontManifestEntry> EmojiFontCatalog::tryParseEntry(const QJsonObject &json, bool allowLoopbackHttp)
{
    return EmojiFontManifestEntry::tryParse(json, allowLoopbackHttp);
}

// Faults of the whole document throw, while a single bad entry is skipped so that the rest stay
// usable.
QList<EmojiFontManifestEntry> EmojiFontCatalog::parseManifest(const QByteArray &document) const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(QStringLiteral("emoji-font manifest is not JSON: ") + error.errorString());
    if (!doc.isObject())
        throw FormatError(QStringLiteral("emoji-font manifest is not an object"));
    const QJsonValue fonts = doc.object().value(QLatin1StringView("fonts"));
    // A missing or null list is accepted: toArray() then gives an empty array and the result is an
    // empty list. Any other type that isn't an array is an error.
    if (!fonts.isUndefined() && !fonts.isNull() && !fonts.isArray())
        throw FormatError(QStringLiteral("emoji-font manifest fonts is not a list"));
    QList<EmojiFontManifestEntry> entries;
    for (const QJsonValue &font : fonts.toArray()) {
        if (!font.isObject())
            continue;
        if (auto entry = tryParseEntry(font.toObject(), m_options.allowLoopbackHttp))
            entries.append(std::move(*entry));
        else
            qCDebug(lcTheme) << "skipped an unusable emoji-font manifest entry";
    }
    return entries;
}

// Reads a reply into the returned body, or into sink if there is one. A negative maxBytes means no
// limit, and an empty progressKey means no progress signals. The strings are taken by value so
// that the coroutine frame owns them across the wait; sink must outlive the task.
QCoro::Task<EmojiFontCatalog::Fetched> EmojiFontCatalog::fetch(QString url, qint64 maxBytes, QIODevice *sink,
                                                               QString progressKey)
{
    const bool secure = url.startsWith(QLatin1StringView("https://"));
    // The loopback form needs the literal address and a colon for the port, so "localhost" is
    // refused even when loopback is allowed.
    const bool loopback = m_options.allowLoopbackHttp && url.startsWith(QLatin1StringView("http://127.0.0.1:"));
    if (!secure && !loopback)
        throw StateError(QStringLiteral("emoji-font address is not HTTPS"));

    QNetworkRequest request{QUrl(url)};
    // Limits the time without any data moving, not the whole duration, so a slow but steady
    // download isn't cut off.
    request.setTransferTimeout(m_options.transferTimeoutMs);
    QPointer<QNetworkReply> reply = m_http->get(request);
    Fetched fetched;
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    const auto drain = [&] {
        // After a failure no more data is taken, and the reply that was aborted isn't read again.
        if (tooLarge || writeFailed)
            return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // The total is checked before the chunk is kept, so the limit is never exceeded in the
        // sink or body. With a limit of 10, chunks of 6 and 5 bytes give 11: the second is dropped
        // and the reply aborted.
        if (maxBytes >= 0 && received > maxBytes) {
            tooLarge = true;
            reply->abort();
        } else if (sink) {
            if (sink->write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        } else {
            fetched.body += chunk;
        }
    };
    const QMetaObject::Connection connection = connect(reply, &QNetworkReply::readyRead, reply, drain);
    QMetaObject::Connection progress;
    if (!progressKey.isEmpty()) {
        progress = connect(reply, &QNetworkReply::downloadProgress, this,
                           [this, progressKey](qint64 received, qint64 total) {
                               // An unknown or zero total is reported as -1, so listeners have one
                               // value to test before working out a percentage.
                               emit downloadProgress(progressKey, received, total > 0 ? total : -1);
                           });
    }
    co_await qCoro(reply.data()).waitForFinished();
    // drain refers to locals of this coroutine, so it must not stay connected once the wait is
    // over. For progress, disconnecting a connection that was never made does nothing.
    disconnect(connection);
    disconnect(progress);
    // The reply was deleted during the wait, for instance together with the catalogue, so neither
    // it nor any member may be touched from here on.
    if (!reply)
        throw StateError(QStringLiteral("emoji-font download was cancelled"));
    // Takes the bytes that arrived after the last readyRead.
    drain();
    reply->deleteLater();
    // Both flags come before the status, because an aborted reply may already carry a 200 and its
    // cut-off data would pass as complete.
    if (tooLarge)
        throw FormatError(QStringLiteral("emoji-font download is larger than %1 bytes").arg(maxBytes));
    if (writeFailed)
        throw StateError(QStringLiteral("emoji-font download could not be written"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came at all, such as after a refused connection. The
    // reply is still readable here, as deleteLater acts only once control is back in the event
    // loop.
    if (!status.isValid())
        throw StateError(QStringLiteral("emoji-font download failed: ") + reply->errorString());
    fetched.status = status.toInt();
    co_return fetched;
}

QCoro::Task<QList<EmojiFontManifestEntry>> EmojiFontCatalog::loadManifest()
{
    // Keeps the network error beyond the catch block, to be rethrown if there is no saved copy to
    // fall back on.
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a catalogue without an address still offers the saved
        // manifest.
        if (m_options.manifestUrl.isEmpty())
            throw StateError(QStringLiteral("no emoji-font manifest address is set"));
        const Fetched fetched = co_await fetch(m_options.manifestUrl, -1, nullptr);
        if (!isSuccess(fetched.status))
            throw httpError(fetched.status);
        // Parsed before it is kept, so that a broken answer never replaces a good copy.
        QList<EmojiFontManifestEntry> entries = parseManifest(fetched.body);
        if (!QDir().mkpath(m_options.directory))
            throw StateError(QStringLiteral("emoji-font folder cannot be created"));
        // QSaveFile replaces the old copy only on commit, so a failed write leaves it intact.
        QSaveFile copy(manifestPath());
        if (!copy.open(QIODevice::WriteOnly) || copy.write(fetched.body) != fetched.body.size() || !copy.commit())
            throw StateError(QStringLiteral("emoji-font manifest copy cannot be written"));
        co_return entries;
    } catch (const std::exception &error) {
        qCInfo(lcTheme) << "emoji-font manifest from the network failed:" << error.what();
        failure = std::current_exception();
    }
    QFile cached(manifestPath());
    if (!cached.exists())
        std::rethrow_exception(failure);
    if (!cached.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("emoji-font manifest copy cannot be read"));
    // The saved copy passes the same parser, so a damaged one throws FormatError instead of giving
    // an empty list.
    co_return parseManifest(cached.readAll());
}

bool EmojiFontCatalog::registerFile(const QString &runtimeFamily, const QString &path)
{
    // A family that is already registered succeeds without path being opened, so Qt doesn't load
    // the same font twice.
    if (m_registered.contains(runtimeFamily))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    if (id < 0)
        return false;
    // The names inside the font file can differ from runtimeFamily, so the map keeps both, to get
    // from one to the other.
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    m_registered.insert(runtimeFamily, families);
    qCInfo(lcTheme) << "registered emoji font" << runtimeFamily << "as" << families;
    emit fontRegistered(runtimeFamily);
    return true;
}

QCoro::Task<QString> EmojiFontCatalog::downloadAndLoad(EmojiFontManifestEntry entry)
{
    // Key and extension become part of a file name, so both are checked before any path is built.
    if (!EmojiFontManifestEntry::isSafeKey(entry.key) || !EmojiFontManifestEntry::isSafeExtension(entry.extension()))
        throw FormatError(QStringLiteral("emoji font key or address does not name a plain file"));
    const QString runtimeFamily = entry.runtimeFamily();
    const QString target = m_options.directory + u'/' + entry.fileName();

    // A font already in the folder skips the download and goes straight to registration.
    if (!QFile::exists(target)) {
        // A second download of this key would write to the same partial file.
        if (m_downloading.contains(entry.key))
            throw StateError(QStringLiteral("emoji font is already being downloaded"));
        if (!QDir().mkpath(m_options.directory))
            throw StateError(QStringLiteral("emoji-font folder cannot be created"));
        const QString partial = target + QStringLiteral(".tmp");
        // The catalogue can be destroyed while fetch is suspended; self tells afterwards whether
        // members may still be used.
        QPointer<EmojiFontCatalog> self(this);
        m_downloading.insert(entry.key);
        emit downloadingKeysChanged();
        std::exception_ptr failure;
        {
            QFile file(partial);
            try {
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw StateError(QStringLiteral("emoji-font file cannot be written"));
                const Fetched fetched = co_await fetch(entry.url, m_options.maxFontBytes, &file, entry.key);
                if (!isSuccess(fetched.status))
                    throw httpError(fetched.status);
                if (!file.flush())
                    throw StateError(QStringLiteral("emoji-font file cannot be written"));
            } catch (...) {
                // Held back rather than passed on, so that the file is closed and the key released
                // first on every path.
                failure = std::current_exception();
            }
            file.close();
        }
        if (self) {
            m_downloading.remove(entry.key);
            emit downloadingKeysChanged();
        }
        if (!failure && !entry.sha256.isEmpty()) {
            QFile written(partial);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // The comparison is exact and toHex() gives lower-case digits, so the manifest's
            // checksum has to be in lower case here. An entry without a checksum skips this step.
            if (!written.open(QIODevice::ReadOnly) || !hash.addData(&written))
                failure = std::make_exception_ptr(StateError(QStringLiteral("emoji-font file cannot be read")));
            else if (QString::fromLatin1(hash.result().toHex()) != entry.sha256)
                failure = std::make_exception_ptr(
                    FormatError(QStringLiteral("emoji-font file does not match its checksum")));
        }
        if (failure) {
            QFile::remove(partial);
            std::rethrow_exception(failure);
        }
        // QFile::rename doesn't overwrite, and a file may have appeared at the target during the
        // wait.
        if (QFile::exists(target))
            QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw StateError(QStringLiteral("emoji-font file cannot be moved into place"));
        }
        // Registration needs the members, so it stops here; the finished file stays in the folder
        // for loadCached.
        if (!self)
            throw StateError(QStringLiteral("emoji-font catalogue is gone"));
    }
    if (!registerFile(runtimeFamily, target)) {
        // Never left behind for a later start to load.
        QFile::remove(target);
        throw FormatError(QStringLiteral("emoji-font file is not a usable font"));
    }
    co_return runtimeFamily;
}

QCoro::Task<EmojiFontChoice> EmojiFontCatalog::install(EmojiFontManifestEntry entry)
{
    EmojiFontChoice choice;
    choice.runtimeFamily = co_await downloadAndLoad(entry);
    choice.key = entry.key;
    choice.label = entry.label;
    // An entry without a licence leaves the field of the choice at its default.
    if (!entry.license.isEmpty())
        choice.license = entry.license;
    co_return choice;
}

QStringList EmojiFontCatalog::downloadingKeys() const
{
    QStringList keys(m_downloading.begin(), m_downloading.end());
    // Sorted so that the order doesn't depend on how the container holds the keys.
    keys.sort();
    return keys;
}

// Contains no co_await, so the whole lookup runs within the call.
QCoro::Task<std::optional<QString>> EmojiFontCatalog::loadCached(QString key)
{
    if (key == QLatin1StringView("system") || !EmojiFontManifestEntry::isSafeKey(key))
        co_return std::nullopt;
    const QDir dir(m_options.directory);
    if (!dir.exists())
        co_return std::nullopt;
    const QString prefix = key + u'.';
    // Only "<key>.<extension>": neither a partial download nor the font of a longer key.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        // For the key "abc" the prefix is "abc.", so "abc.ttf" leaves "ttf" to be checked, while
        // "abcd.ttf" doesn't match.
        if (!name.startsWith(prefix) || !EmojiFontManifestEntry::isSafeExtension(name.mid(prefix.size())))
            continue;
        const QString runtimeFamily = EmojiFontChoice::runtimeFamilyForKey(key);
        if (registerFile(runtimeFamily, dir.filePath(name)))
            co_return runtimeFamily;
        qCWarning(lcTheme) << "cached emoji font" << name << "is not a usable font; removed";
        QFile::remove(dir.filePath(name));
        // Only the first match in name order is tried; if it can't be registered, the key counts
        // as not cached.
        co_return std::nullopt;
    }
    co_return std::nullopt;
}
