/*
 * Looks up font families in a downloaded JSON catalogue, fetches a family's regular file,
 * registers it with Qt's font database and keeps a copy on disk. A load goes from the registered
 * fonts to the disk cache and then to the network, where the catalogue has to be read before the
 * font itself. The coroutines share the parsed catalogue, the map of registered families and the
 * set of running loads, so they check that the object still exists after waiting. Concurrent loads
 * of one family share a single download.
 */
#include "web_font_catalog.h"

#include "app_font_choice.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRawFont>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcTheme)

#ifndef VESK_WEB_FONT_CATALOG_URL
#define VESK_WEB_FONT_CATALOG_URL ""
#endif

namespace {

// Returns a reference to the pointer, so setShared() can assign through it while shared() reads
// the same variable.
WebFontCatalog *&sharedOverride()
{
    static WebFontCatalog *catalog = nullptr;
    return catalog;
}

// The comparison is case-sensitive, so an upper-case scheme is refused. A loopback address must
// carry an explicit port, because the colon is part of the prefix.
bool usableAddress(const QString &address, bool allowLoopbackHttp)
{
    return address.startsWith(QLatin1StringView("https://"))
        || (allowLoopbackHttp && address.startsWith(QLatin1StringView("http://127.0.0.1:")));
}

// A SHA-256 digest is 32 bytes, hence 64 hex characters. Upper-case letters fail here, which is
// why parseCatalog() lowers the text first.
bool isHexDigest(const QString &text)
{
    return text.size() == 64
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

} // namespace

// The network manager is a child object, so destroying the catalogue destroys its running replies
// too; fetch() notices this through its QPointer.
WebFontCatalog::WebFontCatalog(Options options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_http(new QNetworkAccessManager(this))
{}

WebFontCatalog::~WebFontCatalog() = default;

// The override is looked up on every call and wins over the default. The default is built on the
// first call that finds no override, reads its address from the preferences at that moment only,
// and is not deleted here.
WebFontCatalog &WebFontCatalog::shared()
{
    if (WebFontCatalog *catalog = sharedOverride())
        return *catalog;
    static WebFontCatalog *catalog = [] {
        Options options;
        options.directory
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/web_fonts");
        options.catalogUrl = catalogUrlSetting(*Preferences::shared());
        return new WebFontCatalog(std::move(options));
    }();
    return *catalog;
}

// Takes no ownership: the caller keeps the object alive while it is set. Null brings back the
// default catalogue.
void WebFontCatalog::setShared(WebFontCatalog *catalog) { sharedOverride() = catalog; }

// A stored value of only spaces counts as unset and gives way to the address chosen at build time.
QString WebFontCatalog::catalogUrlSetting(const Preferences &prefs)
{
    const QString stored = prefs.getString(QStringLiteral("webFontCatalogUrl")).value_or(QString()).trimmed();
    return stored.isEmpty() ? QStringLiteral(VESK_WEB_FONT_CATALOG_URL) : stored;
}

// The name becomes part of a cache file name and of a wildcard filter, so path separators, dots,
// wildcards and the underscore that separates the file name's parts are all excluded.
bool WebFontCatalog::isSafeFamily(const QString &family)
{
    if (family.isEmpty() || family.size() > 100 || family.trimmed() != family || family.startsWith(u'.'))
        return false;
    return std::all_of(family.cbegin(), family.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'+' || c == u'&';
    });
}

// Family "Inter" with variant "regular" gives "Inter_regular_", the digest and ".ttf".
// cachedFile() takes names apart by this layout, so the two must change together.
QString WebFontCatalog::cacheFileName(const QString &family, const QString &variant, const QString &sha256)
{
    return family + u'_' + variant + u'_' + sha256 + QStringLiteral(".ttf");
}

// A document of the wrong overall shape throws, while a single bad entry is only skipped. Missing
// or mistyped fields read as empty strings and fail the checks below. For a repeated family the
// first accepted entry stays. A missing checksum is allowed, a malformed one is not.
QHash<QString, WebFontCatalog::FontFile> WebFontCatalog::parseCatalog(const QByteArray &document,
                                                                      bool allowLoopbackHttp)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw FormatError(QStringLiteral("web-font catalogue is not a JSON object"));
    const QJsonValue families = doc.object().value(QLatin1StringView("families"));
    if (!families.isArray())
        throw FormatError(QStringLiteral("web-font catalogue has no list of families"));
    QHash<QString, FontFile> out;
    for (const QJsonValue &value : families.toArray()) {
        const QJsonObject entry = value.toObject();
        const QString family = entry.value(QLatin1StringView("family")).toString();
        const QJsonObject regular
            = entry.value(QLatin1StringView("files")).toObject().value(QLatin1StringView("regular")).toObject();
        FontFile file{regular.value(QLatin1StringView("url")).toString(),
                      regular.value(QLatin1StringView("sha256")).toString().toLower()};
        // Entries that could not name a file, or be fetched safely, are left out.
        if (!isSafeFamily(family) || !usableAddress(file.url, allowLoopbackHttp)
            || (!file.sha256.isEmpty() && !isHexDigest(file.sha256)) || out.contains(family))
            continue;
        out.insert(family, file);
    }
    return out;
}

QString WebFontCatalog::catalogCopyPath() const { return m_options.directory + QStringLiteral("/catalog.json"); }

QCoro::Task<WebFontCatalog::Fetched> WebFontCatalog::fetch(QString url, qint64 maxBytes)
{
    if (!usableAddress(url, m_options.allowLoopbackHttp))
        throw StateError(QStringLiteral("web-font address is not HTTPS"));
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(m_options.transferTimeoutMs);
    // Redirects may not leave https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QPointer<QNetworkReply> reply = m_http->get(request);
    Fetched fetched;
    bool tooLarge = false;
    // Collects the body as it arrives, so an oversized download stops early: with a limit of 100,
    // chunks of 60 and 50 bytes abort at 110, while exactly 100 passes. The flag is set before
    // abort() so that signals sent during the abort add nothing more.
    const auto drain = [&] {
        if (tooLarge || !reply)
            return;
        fetched.body += reply->readAll();
        if (fetched.body.size() > maxBytes) {
            tooLarge = true;
            fetched.body.clear();
            reply->abort();
        }
    };
    const QMetaObject::Connection connection = connect(reply, &QNetworkReply::readyRead, reply, drain);
    co_await qCoro(reply.data()).waitForFinished();
    // The lambda refers to locals of this coroutine, so the connection must not outlive them.
    disconnect(connection);
    if (!reply)
        throw StateError(QStringLiteral("web-font download was cancelled"));
    // Picks up bytes that were still buffered when the reply finished.
    drain();
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (tooLarge)
        throw FormatError(QStringLiteral("web-font download is larger than %1 bytes").arg(maxBytes));
    // Without a status no HTTP answer came in, so the reply's own error text is reported instead.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw StateError(QStringLiteral("web-font download failed: ") + reply->errorString());
    fetched.status = status.toInt();
    if (fetched.status < 200 || fetched.status > 299)
        throw StateError(QStringLiteral("HTTP ") + QString::number(fetched.status));
    co_return fetched;
}

// Failures are logged rather than thrown, so callers must test m_catalog afterwards. While it
// stays unset, each new call tries the network again; once set, it is not fetched anew here.
QCoro::Task<> WebFontCatalog::ensureCatalog()
{
    if (m_catalog)
        co_return;
    QPointer<WebFontCatalog> self(this);
    try {
        if (m_options.catalogUrl.isEmpty())
            throw StateError(QStringLiteral("no web-font catalogue address is set"));
        const Fetched fetched = co_await fetch(m_options.catalogUrl, m_options.maxCatalogBytes);
        if (!self)
            co_return;
        // Parsing comes before writing, so a malformed document throws first and leaves the
        // earlier disk copy in place for the fallback below.
        m_catalog = parseCatalog(fetched.body, m_options.allowLoopbackHttp);
        if (QDir().mkpath(m_options.directory)) {
            // QSaveFile replaces the old copy only on commit(), so a short write leaves that copy
            // intact.
            QSaveFile copy(catalogCopyPath());
            if (copy.open(QIODevice::WriteOnly) && copy.write(fetched.body) == fetched.body.size())
                copy.commit();
        }
        co_return;
    } catch (const std::exception &error) {
        qCInfo(lcTheme) << "web-font catalogue from the network failed:" << error.what();
    }
    // The fetch may have failed because the catalogue was destroyed, and the fallback uses its
    // members.
    if (!self)
        co_return;
    QFile copy(catalogCopyPath());
    try {
        if (copy.open(QIODevice::ReadOnly))
            m_catalog = parseCatalog(copy.read(m_options.maxCatalogBytes), m_options.allowLoopbackHttp);
    } catch (const std::exception &error) {
        qCWarning(lcTheme) << "web-font catalogue copy is unreadable:" << error.what();
    }
}

// Gives an empty list when neither the network nor the disk copy yields a catalogue. The keys are
// sorted because QHash has no stable order.
QCoro::Task<QStringList> WebFontCatalog::families()
{
    QPointer<WebFontCatalog> self(this);
    co_await ensureCatalog();
    if (!self || !m_catalog)
        co_return QStringList();
    QStringList names = m_catalog->keys();
    std::sort(names.begin(), names.end());
    co_return names;
}

QString WebFontCatalog::cachedFile(const QString &family) const
{
    if (!isSafeFamily(family))
        return {};
    const QDir dir(m_options.directory);
    const QString prefix = family + QStringLiteral("_regular_");
    // The wildcard alone would accept any ending, so the rest is checked by length: for "Inter"
    // the prefix has 14 characters and the full name must have 14 + 64 + 4 = 82.
    for (const QFileInfo &info : dir.entryInfoList({prefix + u'*'}, QDir::Files | QDir::NoSymLinks)) {
        const QString name = info.fileName();
        if (name.endsWith(QLatin1StringView(".ttf")) && isHexDigest(name.mid(prefix.size(), 64))
            && name.size() == prefix.size() + 64 + 4)
            return info.filePath();
    }
    return {};
}

bool WebFontCatalog::registerData(const QString &family, const QByteArray &data)
{
    // Parsed before the text engine sees it.
    if (!QRawFont(data, 12).isValid())
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0)
        return false;
    // The engine may know the font by other names than the requested one, so the map leads from
    // one to the other. It is filled before fontLoaded, so that listeners can already look the
    // family up.
    m_loaded.insert(family, QFontDatabase::applicationFontFamilies(id));
    qCInfo(lcTheme) << "registered web font" << family << "as" << m_loaded.value(family);
    emit fontLoaded(family);
    return true;
}

bool WebFontCatalog::loadCached(const QString &family)
{
    if (m_loaded.contains(family))
        return true;
    const QString path = cachedFile(family);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the limit tells a file that is too large from one that just fits.
    const QByteArray data = file.read(m_options.maxFontBytes + 1);
    if (data.size() > m_options.maxFontBytes || !registerData(family, data)) {
        qCWarning(lcTheme) << "cached web font" << family << "is not a usable font";
        return false;
    }
    return true;
}

QCoro::Task<QStringList> WebFontCatalog::load(QString family)
{
    if (loadCached(family))
        co_return m_loaded.value(family);
    QPointer<WebFontCatalog> self(this);
    // A load already running: its outcome.
    while (m_loading.contains(family)) {
        // The signal reports every family's load, so a waiter skips the others and waits again
        // until its own family is named.
        const auto [finished, ok] = co_await qCoro(this, &WebFontCatalog::loadFinished);
        if (!self)
            throw StateError(QStringLiteral("web-font catalogue is gone"));
        if (finished != family)
            continue;
        if (!ok)
            throw StateError(QStringLiteral("web font ") + family + QStringLiteral(" did not load"));
        co_return m_loaded.value(family);
    }
    // Nothing suspends between the loop's last check and this insert, so two calls cannot both
    // start a download of the same family.
    m_loading.insert(family);
    std::exception_ptr failure;
    QStringList engine;
    try {
        co_await ensureCatalog();
        if (!self)
            co_return {};
        if (!m_catalog || !m_catalog->contains(family))
            throw StateError(QStringLiteral("the web-font catalogue has no family ") + family);
        const FontFile file = m_catalog->value(family);
        const Fetched fetched = co_await fetch(file.url, m_options.maxFontBytes);
        if (!self)
            co_return {};
        // Computed even when the catalogue gives no checksum, since the digest also names the
        // cache file.
        const QString digest
            = QString::fromLatin1(QCryptographicHash::hash(fetched.body, QCryptographicHash::Sha256).toHex());
        if (!file.sha256.isEmpty() && digest != file.sha256)
            throw FormatError(QStringLiteral("web-font file does not match its checksum"));
        if (!registerData(family, fetched.body))
            throw FormatError(QStringLiteral("web-font file is not a usable font"));
        // Copied out now, so the final return needs no member, even if a loadFinished handler
        // destroys the catalogue.
        engine = m_loaded.value(family);
        // Kept only once it is known to be a font.
        QSaveFile out(QDir(m_options.directory).filePath(cacheFileName(family, QStringLiteral("regular"), digest)));
        // A failed write is only logged: the font is already registered and usable in this run.
        if (!QDir().mkpath(m_options.directory) || !out.open(QIODevice::WriteOnly)
            || out.write(fetched.body) != fetched.body.size() || !out.commit())
            qCWarning(lcTheme) << "web font" << family << "could not be kept on disk";
    } catch (...) {
        // The exception is held back so that the cleanup below runs on failure as well; otherwise
        // the family would stay marked as loading and its waiters would never resume.
        failure = std::current_exception();
    }
    if (self) {
        // Removed before the signal, so a handler that asks for the family again after a failure
        // starts a new load instead of waiting for this one.
        m_loading.remove(family);
        emit loadFinished(family, !failure);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return engine;
}

// A name that does not decode is looked up as it stands. No value means that this catalogue has
// not registered the family; nothing is loaded here.
std::optional<QStringList> WebFontCatalog::engineFamilies(const QString &name) const
{
    const QString family = decodeGoogleFontFamily(name).value_or(name);
    const auto it = m_loaded.constFind(family);
    if (it == m_loaded.cend())
        return std::nullopt;
    return *it;
}
