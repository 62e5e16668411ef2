/*
 * Keeps account backups as items of the desktop's Secret Service, reached by blocking D-Bus calls,
 * and serves them to a method channel. A write turns the bytes into base64, encrypts them with the
 * session's key and creates an item tagged with service and id; a read searches by those
 * attributes, fetches the secrets, decrypts them and decodes the text. One session is shared by
 * the process under a mutex, and it must be open before a secret is encoded or fetched. Locked
 * items and prompts fail the operation instead of asking the user.
 */
#include "account_session_backup_keychain.h"

#include "account_session_backup_error.h"
#include "host_method_channel.h"
#include "platform/platform_exception.h"
#include "secret_service_secret.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <cstdlib>
#include <cstring>
#include <gcrypt.h>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

Q_LOGGING_CATEGORY(lcKeychain, "vesk.host.keychain")

namespace {

using Error = AccountSessionBackupError;
using StringMap = QMap<QString, QString>;

const QString kBusName = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kSessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// The path that stands for "no object" (no collection, no prompt).
const QString kNoObject = QStringLiteral("/");
// The service no longer knows our session; call() then drops the shared one so that a later
// operation opens a new one.
const QString kNoSession = QStringLiteral("org.freedesktop.Secret.Error.NoSession");
// The one answer to the encrypted OpenSession that makes openSession() try the plain algorithm;
// other errors end the attempt.
const QString kNotSupported = QStringLiteral("org.freedesktop.DBus.Error.NotSupported");
// The schema name libsecret stores with each item; searches match it too.
const QString kSchemaName = QStringLiteral("dev.vesk.app.AccountSessionBackup");
// The name fixes the whole scheme: a 1024-bit group, SHA-256 in the key derivation, a 128-bit AES
// key in CBC mode and PKCS#7 padding. The sizes and the prime below must agree with it, or the two
// sides end up with different keys.
const QString kEncryptedAlgorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
const QString kPlainAlgorithm = QStringLiteral("plain");
const QString kContentType = QStringLiteral("text/plain");

// --- Transport encryption: DH key agreement, HKDF-SHA256, AES-128-CBC with PKCS#7 padding.

constexpr size_t kBlockSize = 16;
constexpr size_t kKeySize = 16;
constexpr size_t kHashSize = 32;

// The 1024-bit MODP group of RFC 2409 (the second Oakley group); the generator is 2.
const char kPrimeHex[] = "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
                         "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
                         "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
                         "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// Thrown by the crypto helpers with a string literal, so nothing has to be freed. It does not
// derive from std::exception: openSession(), backupBytes() and save() catch it by this type and
// turn it into a reason text or an AccountSessionBackupError.
struct CryptoFailure {
    const char *what;
};

// openSession() runs this before it makes a key, and each Session comes from there, so encoding
// and decoding find the library ready.
void initCrypto()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // libgcrypt is shared with the rest of the process: set it up only if nobody has.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return;
        // The order matters: the version check starts libgcrypt's setup, the secure pool of 32768
        // bytes must exist before keys are allocated from it, and the finished mark comes last.
        gcry_check_version(GCRYPT_VERSION);
        gcry_control(GCRYCTL_DISABLE_SECMEM_WARN);
        gcry_control(GCRYCTL_INIT_SECMEM, 32768, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Bytes in libgcrypt's secure memory, wiped when freed. That pool is small and fixed, so bytes
// that do not fit live in ordinary memory, wiped as well.
class SecureBytes {
public:
    SecureBytes() = default;
    // At least one byte is allocated even for size 0, so data() is not null after this
    // constructor. The bytes start as zeros, which the HKDF salt relies on.
    explicit SecureBytes(size_t size)
        : m_data(static_cast<unsigned char *>(gcry_calloc_secure(size ? size : 1, 1))),
          m_size(size),
          m_capacity(size ? size : 1)
    {
        // No room in the secure pool: fall back to the heap and remember it, because release()
        // must free each kind of memory in its own way.
        if (!m_data) {
            m_data = static_cast<unsigned char *>(std::calloc(m_capacity, 1));
            m_secure = false;
        }
        if (!m_data)
            throw CryptoFailure{"out of memory"};
    }
    SecureBytes(const char *bytes, size_t size) : SecureBytes(size) { std::memcpy(m_data, bytes, size); }
    ~SecureBytes() { release(); }
    SecureBytes(SecureBytes &&other) noexcept { swap(other); }
    SecureBytes &operator=(SecureBytes &&other) noexcept
    {
        // The old bytes move into the source and are wiped when that is destroyed, not at this
        // point.
        swap(other);
        return *this;
    }

    unsigned char *data() const { return m_data; }
    size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Only shrinks, and leaves the bytes past the new end in place; m_capacity keeps the allocated
    // size so that release() wipes those too.
    void truncate(size_t size) { m_size = std::min(size, m_size); }
    // The bytes without a copy; valid while this lives.
    QByteArray view() const
    {
        return QByteArray::fromRawData(reinterpret_cast<const char *>(m_data), qsizetype(m_size));
    }

private:
    void swap(SecureBytes &other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_secure, other.m_secure);
    }
    void release() noexcept
    {
        if (!m_data)
            return;
        // gcry_free() overwrites secure memory itself; heap memory has to be cleared by hand
        // before it is freed.
        if (m_secure) {
            gcry_free(m_data);
        } else {
            explicit_bzero(m_data, m_capacity);
            std::free(m_data);
        }
        m_data = nullptr;
    }

    unsigned char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_secure = true;
};

// Uses explicit_bzero() because a compiler may drop an ordinary memset() of bytes that are not
// read again.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
}

// This deleter and the two like it free libgcrypt's handles when a CryptoFailure is thrown
// halfway. The gcry types are pointer typedefs, hence the remove_pointer.
struct MpiRelease {
    void operator()(gcry_mpi_t mpi) const { gcry_mpi_release(mpi); }
};
using Mpi = std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, MpiRelease>;

struct CipherClose {
    void operator()(gcry_cipher_hd_t cipher) const { gcry_cipher_close(cipher); }
};
using Cipher = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CipherClose>;

struct DigestClose {
    void operator()(gcry_md_hd_t digest) const { gcry_md_close(digest); }
};
using Digest = std::unique_ptr<std::remove_pointer_t<gcry_md_hd_t>, DigestClose>;

// Our half of a key agreement: the group's prime, a private exponent and the public value.
struct KeyExchange {
    Mpi prime;
    Mpi privateKey;
    QByteArray publicKey;
};

// Computes 2^x mod p for a random x; deriveKey() later raises the service's value to the same x,
// so both sides reach one number. In small numbers, with p = 23: our x = 6 gives 18, the peer's 5
// gives 9, and both 9^6 and 18^5 are 3 mod 23.
KeyExchange startKeyExchange()
{
    KeyExchange exchange;
    gcry_mpi_t prime = nullptr;
    if (gcry_mpi_scan(&prime, GCRYMPI_FMT_HEX, kPrimeHex, 0, nullptr))
        throw CryptoFailure{"cannot read the group's prime"};
    exchange.prime.reset(prime);
    const unsigned bits = gcry_mpi_get_nbits(prime);
    // Random, not zero, and below half the prime.
    exchange.privateKey.reset(gcry_mpi_snew(bits));
    do {
        // Each round draws fresh bits, then clears bit 1023 and those above it, as the prime has
        // 1024 bits. An exponent of zero would make the public value 1, so it is drawn again.
        gcry_mpi_randomize(exchange.privateKey.get(), bits, GCRY_STRONG_RANDOM);
        gcry_mpi_clear_highbit(exchange.privateKey.get(), bits - 1);
    } while (gcry_mpi_cmp_ui(exchange.privateKey.get(), 0) == 0);
    const Mpi generator(gcry_mpi_set_ui(nullptr, 2));
    const Mpi publicKey(gcry_mpi_new(bits));
    gcry_mpi_powm(publicKey.get(), generator.get(), exchange.privateKey.get(), prime);
    unsigned char *buffer = nullptr;
    size_t length = 0;
    // libgcrypt allocates the buffer and writes the value big-endian; the bytes are copied out and
    // the buffer must go back through gcry_free().
    if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, publicKey.get()))
        throw CryptoFailure{"cannot write the public key"};
    exchange.publicKey = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(length));
    gcry_free(buffer);
    return exchange;
}

SecureBytes hmacSha256(const SecureBytes &key, const unsigned char *data, size_t size)
{
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC | GCRY_MD_FLAG_SECURE))
        throw CryptoFailure{"no HMAC-SHA256"};
    const Digest digest(handle);
    if (gcry_md_setkey(handle, key.data(), key.size()))
        throw CryptoFailure{"cannot key HMAC-SHA256"};
    gcry_md_write(handle, data, size);
    // The result belongs to the digest handle, so it is copied into the return value before the
    // handle closes at the end of the scope.
    const unsigned char *mac = gcry_md_read(handle, GCRY_MD_SHA256);
    if (!mac)
        throw CryptoFailure{"no HMAC-SHA256 result"};
    return SecureBytes(reinterpret_cast<const char *>(mac), kHashSize);
}

// HKDF-SHA256 with no salt and no info, cut to the AES key's size (one output block).
SecureBytes hkdfSha256(const SecureBytes &input)
{
    // No salt means a salt of zeros as long as the hash.
    const SecureBytes salt(kHashSize);
    // Extract, then expand: the first HMAC condenses the secret into a key, the second hashes the
    // block number 1 alone, as there is no info and no earlier block. One block gives 32 bytes, of
    // which the first 16 are kept.
    const SecureBytes pseudoRandomKey = hmacSha256(salt, input.data(), input.size());
    const unsigned char counter = 1;
    SecureBytes key = hmacSha256(pseudoRandomKey, &counter, 1);
    key.truncate(kKeySize);
    return key;
}

// The session's AES key from the service's public value.
SecureBytes deriveKey(const KeyExchange &exchange, const QByteArray &peerKey)
{
    gcry_mpi_t peerValue = nullptr;
    if (peerKey.isEmpty()
        || gcry_mpi_scan(&peerValue, GCRYMPI_FMT_USG, peerKey.constData(), size_t(peerKey.size()), nullptr))
        throw CryptoFailure{"the service's public key is unreadable"};
    const Mpi peer(peerValue);
    // 0, 1 and p - 1 or more would give a secret anyone can guess.
    const Mpi limit(gcry_mpi_new(0));
    // With a prime of 23 the limit would be 22, so 2 to 21 pass; 0, 1 and 22 can lead only to the
    // shared values 0, 1 or 22.
    gcry_mpi_sub_ui(limit.get(), exchange.prime.get(), 1);
    if (gcry_mpi_cmp_ui(peer.get(), 1) <= 0 || gcry_mpi_cmp(peer.get(), limit.get()) >= 0)
        throw CryptoFailure{"the service's public key is out of range"};

    const unsigned bits = gcry_mpi_get_nbits(exchange.prime.get());
    const Mpi shared(gcry_mpi_snew(bits));
    gcry_mpi_powm(shared.get(), peer.get(), exchange.privateKey.get(), exchange.prime.get());
    // Big-endian, left-padded with zeros to the prime's length.
    const size_t primeSize = (bits + 7) / 8;
    SecureBytes secret(primeSize);
    size_t written = 0;
    if (gcry_mpi_print(GCRYMPI_FMT_USG, secret.data(), secret.size(), &written, shared.get()) || written > primeSize)
        throw CryptoFailure{"cannot write the shared secret"};
    // gcry_mpi_print() drops leading zero bytes and writes from the start of the buffer. If it
    // writes 127 bytes of 128, they move up by one and the first byte becomes zero. Without this
    // the two sides would hash different input whenever the shared value is short.
    std::memmove(secret.data() + (primeSize - written), secret.data(), written);
    std::memset(secret.data(), 0, primeSize - written);
    return hkdfSha256(secret);
}

// The handle serves one message, since CBC carries state from block to block. The vector must be
// one block long; encodeSecret() makes it so and decodeSecret() checks it.
Cipher aes(const SecureBytes &key, const QByteArray &iv)
{
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, GCRY_CIPHER_SECURE))
        throw CryptoFailure{"no AES-128-CBC"};
    Cipher cipher(handle);
    if (gcry_cipher_setkey(handle, key.data(), key.size())
        || gcry_cipher_setiv(handle, iv.constData(), size_t(iv.size())))
        throw CryptoFailure{"cannot key AES-128-CBC"};
    return cipher;
}

// --- The service session.

// One session with the service; without a key, secrets cross the bus in the clear.
struct Session {
    QDBusObjectPath path;
    // Empty for a plain session; encrypted(), and through it the encoding and decoding, depends on
    // that.
    SecureBytes key;

    bool encrypted() const { return !key.isEmpty(); }
};

SecretServiceSecret encodeSecret(const Session &session, const QByteArray &text)
{
    SecretServiceSecret secret{session.path, {}, {}, kContentType};
    if (!session.encrypted()) {
        secret.value = text;
        return secret;
    }
    // PKCS#7: 1 to 16 bytes of padding, each holding the padding's length.
    const size_t size = size_t(text.size());
    // A text of 20 bytes gets 12 bytes of value 12 and becomes 32 long. A text of 32 bytes gets a
    // whole extra block of 16, so that the last byte is a padding length in each case.
    const size_t padding = kBlockSize - size % kBlockSize;
    SecureBytes block(size + padding);
    if (size)
        std::memcpy(block.data(), text.constData(), size);
    std::memset(block.data() + size, int(padding), padding);
    secret.parameters.resize(kBlockSize);
    // The parameters carry the CBC initialization vector, drawn anew for each secret so that equal
    // texts do not give equal ciphertexts.
    gcry_randomize(secret.parameters.data(), kBlockSize, GCRY_STRONG_RANDOM);
    const Cipher cipher = aes(session.key, secret.parameters);
    // A null input of length 0 makes libgcrypt work in place: the padded text is overwritten by
    // its ciphertext before it is copied into an ordinary QByteArray.
    if (gcry_cipher_encrypt(cipher.get(), block.data(), block.size(), nullptr, 0))
        throw CryptoFailure{"encryption failed"};
    secret.value = QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()));
    return secret;
}

// The plain bytes of a secret from the service, or nothing when they do not decrypt.
std::optional<SecureBytes> decodeSecret(const Session &session, const SecretServiceSecret &secret)
{
    if (!session.encrypted())
        return SecureBytes(secret.value.constData(), size_t(secret.value.size()));
    const size_t size = size_t(secret.value.size());
    // CBC needs a 16-byte vector and whole blocks. Size 0 is refused too: padding makes even an
    // empty text 16 bytes long, and the last byte is read below.
    if (secret.parameters.size() != qsizetype(kBlockSize) || size == 0 || size % kBlockSize)
        return std::nullopt;
    SecureBytes plain(secret.value.constData(), size);
    const Cipher cipher = aes(session.key, secret.parameters);
    if (gcry_cipher_decrypt(cipher.get(), plain.data(), plain.size(), nullptr, 0))
        return std::nullopt;
    // The last byte tells how much to cut. With 32 bytes ending in 12, bytes 20 to 31 must all be
    // 12 and the text is the first 20; a length of 0 or above 16 cannot come from the padding
    // rule.
    const size_t padding = plain.data()[size - 1];
    if (padding == 0 || padding > kBlockSize)
        return std::nullopt;
    for (size_t i = size - padding; i < size; ++i) {
        if (plain.data()[i] != padding)
            return std::nullopt;
    }
    plain.truncate(size - padding);
    return plain;
}

// --- D-Bus calls.

void registerTypes()
{
    // Qt can marshal only types registered with its D-Bus module, so send() calls this before it
    // builds a message.
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<StringMap>();
        qDBusRegisterMetaType<SecretServiceSecret>();
    });
}

// The answer of one service call: its arguments, or the D-Bus name and text of its failure.
struct Reply {
    QVariantList arguments;
    QString error;
    QString detail;

    bool ok() const { return error.isEmpty(); }
    // The index is not checked here: callers read only positions that the signature demanded from
    // send() guarantees.
    template <typename T> T at(int index) const { return qdbus_cast<T>(arguments.at(index)); }
};

// One blocking call; a reply of another signature than expected is a failure.
Reply send(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments,
           const QString &signature, int timeout = AccountSessionBackupKeychain::kReplyLimitMs)
{
    registerTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {{}, QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), bus.lastError().message()};
    QDBusMessage message = QDBusMessage::createMethodCall(kBusName, path, interface, method);
    message.setArguments(arguments);
    // Blocks the calling thread, without running its event loop, until the answer or the timeout
    // in milliseconds.
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeout);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {{}, reply.errorName(), reply.errorMessage()};
    // Reply::at() casts by position, so the shape is settled here. An "ao" where "aoao" was
    // expected becomes an InvalidSignature error, which statusOf() maps to kInternal.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != signature)
        return {{},
                QStringLiteral("org.freedesktop.DBus.Error.InvalidSignature"),
                QStringLiteral("%1 answered with \"%2\"").arg(method, reply.signature())};
    return {reply.arguments(), {}, {}};
}

// Goes by the error's name. Spawn errors match by prefix, so
// org.freedesktop.DBus.Error.Spawn.ServiceNotFound counts as not available; a name matched by no
// test, such as NoSession, ends as kInternal. deleteMatching() relies on kItemNotFound to tell a
// vanished item from a real failure.
qint32 statusOf(const QString &error)
{
    static const QStringList unreachable{
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
    };
    if (unreachable.contains(error) || error.startsWith(u"org.freedesktop.DBus.Error.Spawn."))
        return Error::kNotAvailable;
    if (error == u"org.freedesktop.Secret.Error.IsLocked")
        return Error::kInteractionNotAllowed;
    if (error == u"org.freedesktop.Secret.Error.NoSuchObject" || error == u"org.freedesktop.DBus.Error.UnknownObject")
        return Error::kItemNotFound;
    return Error::kInternal;
}

[[noreturn]] void fail(const char *what, qint32 status, const QString &detail = {})
{
    // The exception carries the status alone, so the D-Bus name and text are kept in the log.
    qCWarning(lcKeychain).noquote() << what << "failed with status" << status << detail;
    throw Error::keychain(status);
}

[[noreturn]] void fail(const char *what, const Reply &reply)
{
    fail(what, statusOf(reply.error), reply.error + QStringLiteral(": ") + reply.detail);
}

// One session for the process, opened on first use and reused; a failed open is tried again
// by the next call.
QMutex sessionMutex;
// Guarded by sessionMutex. As a shared_ptr it lets a running operation keep its session alive when
// another thread resets this one.
std::shared_ptr<const Session> sharedSession;

// Opens an encrypted session, or a plain one when the service offers no encryption.
std::shared_ptr<const Session> openSession(QString &why)
{
    // Without a session bus there is no service to ask: no key is made for it.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        why = QStringLiteral("org.freedesktop.DBus.Error.Disconnected: ") + bus.lastError().message();
        return {};
    }
    // Everything in here uses send(), not call(): currentSession() holds sessionMutex, and call()
    // would lock it a second time on a NoSession error.
    try {
        initCrypto();
        const KeyExchange exchange = startKeyExchange();
        Reply reply
            = send(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                   {kEncryptedAlgorithm, QVariant::fromValue(QDBusVariant(exchange.publicKey))}, QStringLiteral("vo"));
        // Kept before the reply is overwritten, as it decides below whether there is a public key
        // to read.
        const bool plain = reply.error == kNotSupported;
        if (plain)
            reply = send(kServicePath, kServiceInterface, QStringLiteral("OpenSession"),
                         {kPlainAlgorithm, QVariant::fromValue(QDBusVariant(QString()))}, QStringLiteral("vo"));
        if (!reply.ok()) {
            why = reply.error + QStringLiteral(": ") + reply.detail;
            return {};
        }
        auto session = std::make_shared<Session>();
        session->path = reply.at<QDBusObjectPath>(1);
        if (plain) {
            qCWarning(lcKeychain)
                << "the Secret Service offers no encrypted session; secrets cross the bus in the clear";
            return session;
        }
        try {
            const QVariant output = reply.at<QDBusVariant>(0).variant();
            if (output.typeId() != QMetaType::QByteArray)
                throw CryptoFailure{"the service's public key is not bytes"};
            session->key = deriveKey(exchange, output.toByteArray());
        } catch (const CryptoFailure &) {
            // The service has already opened its side, so the session is closed and not left
            // behind. The answer is ignored; the outer catch hands the reason on in why.
            send(session->path.path(), kSessionInterface, QStringLiteral("Close"), {}, QString());
            throw;
        }
        return session;
    } catch (const CryptoFailure &failure) {
        why = QString::fromLatin1(failure.what);
        return {};
    }
}

std::shared_ptr<const Session> currentSession(QString &why)
{
    // Held during the whole opening, bus calls included, so that two first users cannot open two
    // sessions.
    QMutexLocker lock(&sessionMutex);
    if (!sharedSession)
        sharedSession = openSession(why);
    return sharedSession;
}

std::shared_ptr<const Session> connect()
{
    QString why;
    std::shared_ptr<const Session> session = currentSession(why);
    // Whatever kept the session from opening, a missing bus or a failed key agreement, is reported
    // as kNotAvailable; the reason goes to the log.
    if (!session)
        fail("connecting to the Secret Service", Error::kNotAvailable, why);
    return session;
}

// A call whose failure fails the operation; a session the service no longer knows is
// opened again by the next call.
Reply call(const char *what, const QString &path, const QString &interface, const QString &method,
           const QVariantList &arguments, const QString &signature)
{
    Reply reply = send(path, interface, method, arguments, signature);
    if (!reply.ok()) {
        // The request is not repeated here, because its arguments may name the old session's path
        // and hold a secret encrypted with the old key. The lock is released before fail() throws.
        if (reply.error == kNoSession) {
            QMutexLocker lock(&sessionMutex);
            sharedSession.reset();
        }
        fail(what, reply);
    }
    return reply;
}

// A call that would need the user answers with a prompt: it is dismissed, never shown.
void refusePrompt(const char *what, const QDBusObjectPath &prompt)
{
    if (prompt.path() == kNoObject)
        return;
    // The answer is ignored and waited for only 2 seconds: the operation fails the same way
    // whether or not the dismissal got through.
    send(prompt.path(), kPromptInterface, QStringLiteral("Dismiss"), {}, QString(), 2000);
    fail(what, Error::kInteractionNotAllowed, QStringLiteral("prompt refused"));
}

// The attributes of a service's items (of one id when given), with the schema name that
// libsecret adds, so that its users see the same items.
StringMap attributesOf(const QString &service, const std::optional<QString> &account = {})
{
    // A search matches items that carry at least the given attributes, so these two select the
    // whole service and the account narrows it to one id. save() stores all three; with a changed
    // name or value, items already stored would no longer be found.
    StringMap attributes{{QStringLiteral("service"), service}, {QStringLiteral("xdg:schema"), kSchemaName}};
    if (account)
        attributes.insert(QStringLiteral("account"), *account);
    return attributes;
}

// The unlocked items that match; any locked one fails, as unlocking it would need a prompt.
QList<QDBusObjectPath> search(const StringMap &attributes)
{
    const Reply reply = call("searching backups", kServicePath, kServiceInterface, QStringLiteral("SearchItems"),
                             {QVariant::fromValue(attributes)}, QStringLiteral("aoao"));
    // The second list holds the locked items. One locked match fails the whole search, so a caller
    // does not take a partial list for the full one.
    if (!reply.at<QList<QDBusObjectPath>>(1).isEmpty())
        fail("reading a locked backup", Error::kInteractionNotAllowed);
    return reply.at<QList<QDBusObjectPath>>(0);
}

// The bytes of one item, or nothing when its text is not base64.
std::optional<QByteArray> backupBytes(const Session &session, const SecretServiceSecret &secret)
{
    std::optional<SecureBytes> text;
    try {
        text = decodeSecret(session, secret);
    } catch (const CryptoFailure &failure) {
        fail("decrypting a backup", Error::kInternal, QString::fromLatin1(failure.what));
    }
    if (!text)
        fail("decrypting a backup", Error::kInternal, QStringLiteral("the secret does not decrypt"));
    const QByteArray view = text->view();
    // Decoding is strict, as the default skips foreign characters and would return altered bytes.
    // Such an item is passed over with a warning, while one that does not decrypt ends the whole
    // read.
    const auto decoded = QByteArray::fromBase64Encoding(view, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qCWarning(lcKeychain) << "skipped a backup item that is not base64";
        return std::nullopt;
    }
    return *decoded;
}

// The bytes of the items in their order (of the first that has some, when firstOnly).
QList<QByteArray> loadBackups(const Session &session, const QList<QDBusObjectPath> &items, bool firstOnly)
{
    if (items.isEmpty())
        return {};
    const Reply reply
        = call("reading backups", kServicePath, kServiceInterface, QStringLiteral("GetSecrets"),
               {QVariant::fromValue(items), QVariant::fromValue(session.path)}, QStringLiteral("a{o(oayays)}"));
    // A D-Bus map promises no order, so the secrets are filed by path and the loop below follows
    // the order of the search.
    QHash<QString, SecretServiceSecret> secrets;
    // The const picks the reading overloads of beginMapEntry() and endMapEntry(); a non-const
    // argument would select the writing ones.
    const QDBusArgument map = reply.arguments.at(0).value<QDBusArgument>();
    map.beginMap();
    while (!map.atEnd()) {
        QDBusObjectPath item;
        SecretServiceSecret secret;
        map.beginMapEntry();
        map >> item >> secret;
        map.endMapEntry();
        secrets.insert(item.path(), secret);
    }
    map.endMap();

    QList<QByteArray> backups;
    for (const QDBusObjectPath &item : items) {
        const auto found = secrets.constFind(item.path());
        // The service gives no secret for an item it cannot open.
        if (found == secrets.cend())
            fail("reading a backup", Error::kInteractionNotAllowed);
        if (std::optional<QByteArray> bytes = backupBytes(session, *found)) {
            backups << *bytes;
            // Inside the check, so a broken item does not count as the first: with a bad item
            // followed by a good one, the good one is returned.
            if (firstOnly)
                break;
        }
    }
    return backups;
}

void deleteMatching(const StringMap &attributes)
{
    for (const QDBusObjectPath &item : search(attributes)) {
        // Uses send(), since call() would throw for a vanished item too. Another failure stops the
        // loop, and items deleted before it stay deleted.
        const Reply reply = send(item.path(), kItemInterface, QStringLiteral("Delete"), {}, QStringLiteral("o"));
        // An item gone meanwhile is what was asked for.
        if (!reply.ok() && statusOf(reply.error) == Error::kItemNotFound)
            continue;
        if (!reply.ok())
            fail("deleting a backup", reply);
        refusePrompt("deleting a backup", reply.at<QDBusObjectPath>(0));
    }
}

// A text map argument's value of a given type, or the argument error.
template <typename T> T argument(const QVariant &arguments, const char *key, QMetaType::Type type)
{
    QVariant value;
    // Both map types are accepted. A missing key gives an invalid QVariant, which then fails the
    // type check like a wrong value.
    if (arguments.typeId() == QMetaType::QVariantMap)
        value = arguments.toMap().value(QLatin1String(key));
    else if (arguments.typeId() == QMetaType::QVariantHash)
        value = arguments.toHash().value(QLatin1String(key));
    else
        throw Error::invalidArguments();
    // The type must match exactly, with no conversion: a number 5 for "id" is refused, not read as
    // "5".
    if (value.typeId() != type)
        throw Error::invalidArguments();
    return value.value<T>();
}

QString idArgument(const QVariant &arguments)
{
    const QString id = argument<QString>(arguments, "id", QMetaType::QString);
    if (id.isEmpty())
        throw Error::invalidArguments();
    return id;
}

} // namespace

MethodHandler AccountSessionBackupKeychain::handler(std::shared_ptr<const AccountSessionBackupKeychain> keychain)
{
    // The handler holds a share of the keychain, so the object lives at least as long as the
    // handler.
    return syncMethodHandler(
        kName, [keychain = std::move(keychain)](const MethodCall &call) { return keychain->handle(call); });
}

QVariant AccountSessionBackupKeychain::handle(const MethodCall &call) const
{
    try {
        if (call.method == u"isSupported")
            return isSupported();
        if (call.method == u"saveSession") {
            const QString id = idArgument(call.arguments);
            save(id, argument<QByteArray>(call.arguments, "data", QMetaType::QByteArray));
            return {};
        }
        if (call.method == u"getAllSessions") {
            QVariantList list;
            for (const QByteArray &data : getAllSessions())
                list << data;
            return list;
        }
        if (call.method == u"deleteSession") {
            deleteSession(idArgument(call.arguments));
            return {};
        }
        if (call.method == u"deleteAllSessions") {
            deleteAllSessions();
            return {};
        }
    } catch (const AccountSessionBackupError &e) {
        // Each failure gets the same code; the message, such as "Keychain error -25308", tells
        // them apart.
        throw PlatformException(QStringLiteral("account_backup_failed"), e.description());
    }
    throw UnknownMethod{};
}

// The service answers; no session is opened for it, as most starts never move a secret.
bool AccountSessionBackupKeychain::isSupported() const
{
    {
        QMutexLocker lock(&sessionMutex);
        // An open session answers without a bus call. The lock ends with this block, so a slow
        // answer to the query below does not hold up threads that need the session.
        if (sharedSession)
            return true;
    }
    const Reply reply = send(kServicePath, kPropertiesInterface, QStringLiteral("Get"),
                             {kServiceInterface, QStringLiteral("Collections")}, QStringLiteral("v"));
    if (!reply.ok())
        qCDebug(lcKeychain).noquote() << "no Secret Service:" << reply.error << reply.detail;
    return reply.ok();
}

void AccountSessionBackupKeychain::save(const QString &id, const QByteArray &data) const
{
    const std::shared_ptr<const Session> session = connect();
    const Reply alias = call("opening the default collection", kServicePath, kServiceInterface,
                             QStringLiteral("ReadAlias"), {QStringLiteral("default")}, QStringLiteral("o"));
    const QString collection = alias.at<QDBusObjectPath>(0).path();
    if (collection == kNoObject)
        fail("opening the default collection", Error::kNoDefaultKeychain);
    // Asked before the secret is encoded, so for a locked collection the operation ends without
    // sending it.
    const Reply locked = call("opening the default collection", collection, kPropertiesInterface, QStringLiteral("Get"),
                              {kCollectionInterface, QStringLiteral("Locked")}, QStringLiteral("v"));
    if (locked.at<QDBusVariant>(0).variant().toBool())
        fail("writing to the locked default collection", Error::kInteractionNotAllowed);

    // Stored as base64 text: some Secret Service stores keep secrets as text.
    QByteArray text = data.toBase64();
    SecretServiceSecret secret;
    try {
        secret = encodeSecret(*session, text);
    } catch (const CryptoFailure &failure) {
        // fail() throws, so the text has to be wiped before it here as well as on the normal path.
        wipe(text);
        fail("encrypting a backup", Error::kInternal, QString::fromLatin1(failure.what));
    }
    wipe(text);
    const QVariantMap properties{
        {QStringLiteral("org.freedesktop.Secret.Item.Label"), m_service},
        {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributesOf(m_service, id))},
    };
    // The final true asks the service to replace an item with the same attributes, so a second
    // save under one id overwrites the first.
    const Reply created = call("storing a backup", collection, kCollectionInterface, QStringLiteral("CreateItem"),
                               {properties, QVariant::fromValue(secret), true}, QStringLiteral("oo"));
    // The prompt is checked first: when one is needed the item path is "/" too, and the check
    // below would report kInternal in place of kInteractionNotAllowed.
    refusePrompt("storing a backup", created.at<QDBusObjectPath>(1));
    if (created.at<QDBusObjectPath>(0).path() == kNoObject)
        fail("storing a backup", Error::kInternal, QStringLiteral("no item made"));
}

std::optional<QByteArray> AccountSessionBackupKeychain::read(const QString &id) const
{
    // A search needs no session, so an id without a backup returns before one is opened.
    const QList<QDBusObjectPath> items = search(attributesOf(m_service, id));
    if (items.isEmpty())
        return std::nullopt;
    const std::shared_ptr<const Session> session = connect();
    const QList<QByteArray> backups = loadBackups(*session, items, true);
    // Items matched, but none of them held valid base64.
    if (backups.isEmpty())
        return std::nullopt;
    return backups.first();
}

QList<QByteArray> AccountSessionBackupKeychain::getAllSessions() const
{
    // As in read(), nothing stored means no session is opened. Items that are not base64 are left
    // out, so the list can be shorter than the matches.
    const QList<QDBusObjectPath> items = search(attributesOf(m_service));
    if (items.isEmpty())
        return {};
    const std::shared_ptr<const Session> session = connect();
    return loadBackups(*session, items, false);
}

void AccountSessionBackupKeychain::deleteSession(const QString &id) const
{
    // Deleting an id that has no item succeeds, as the search then gives an empty list; several
    // items under one id are all deleted.
    deleteMatching(attributesOf(m_service, id));
}

void AccountSessionBackupKeychain::deleteAllSessions() const { deleteMatching(attributesOf(m_service)); }
