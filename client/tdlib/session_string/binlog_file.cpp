/*
 * Reads and writes key-value pairs in TDLib's binlog format, a run of length-prefixed events that
 * each end in a CRC-32. Reading decrypts a copy of the file if it starts with an encryption
 * header, checks the events in order, lets Replay decide which are still live, and decodes the
 * live ones of the requested type. Writing emits an optional header and one event per pair, then
 * encrypts everything after the header. The checksums cover clear data, so they are verified after
 * decryption and computed before encryption. Failures are thrown as SessionLayerError.
 */
#include "binlog_file.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace {

constexpr std::size_t kHeaderSize = 28; // size, id, type, flags, extra
constexpr std::size_t kTailSize = 4; // CRC-32
constexpr std::size_t kMinEventSize = kHeaderSize + kTailSize;
// 16777216 bytes. A larger size field is reported as damage instead of being taken for an event
// whose end is not written yet.
constexpr std::size_t kMaxEventSize = std::size_t(1) << 24;
constexpr std::int32_t kFlagRewrite = 1;
constexpr std::int32_t kFlagPartial = 2;
constexpr std::int32_t kTypeEmpty = -2;
constexpr std::int32_t kTypeAesCtr = -3;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kSaltSize = 32;
constexpr std::size_t kIvSize = 16;
// The iteration count and the key check message below belong to the file format: with either one
// changed, existing encrypted files would fail the key check.
constexpr int kRawKeyIterations = 2;
constexpr std::string_view kKeyCheckMessage = "cucumbers everywhere";

using binlog_tl::readU32;
using binlog_tl::readU64;

[[noreturn]] void damaged(const std::string &what)
{
    throw SessionLayerError("TDLib session file is damaged: " + what);
}

std::string atOffset(std::size_t offset) { return " at offset " + std::to_string(offset); }

// zlib takes the length as uInt, so a longer buffer is fed in pieces, each call continuing from
// the previous checksum.
std::uint32_t crc32Of(const unsigned char *data, std::size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// PBKDF2 with HMAC-SHA256, giving the 32 bytes that AES-256 needs. The same password and salt must
// yield the same key when the file is read back.
SecureBytes deriveKey(std::string_view password, const unsigned char *salt, std::size_t saltSize)
{
    SecureBytes key(kKeySize);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                          kRawKeyIterations, EVP_sha256(), static_cast<int>(kKeySize), key.data())
        != 1)
        throw SessionLayerError("Cannot derive the TDLib database key");
    return key;
}

// HMAC-SHA256 of a fixed message under the derived key. It is stored in the header, so a wrong
// database key can be told from a damaged file without storing the key.
std::array<unsigned char, 32> keyCheck(const SecureBytes &key)
{
    std::array<unsigned char, 32> out{};
    unsigned int length = out.size();
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char *>(kKeyCheckMessage.data()), kKeyCheckMessage.size(), out.data(),
              &length)
        || length != out.size())
        throw SessionLayerError("Cannot compute the TDLib database key check");
    return out;
}

// AES-256-CTR in place; the counter block starts at iv and runs on across the whole range.
void aesCtr(const SecureBytes &key, const unsigned char *iv, unsigned char *data, std::size_t size)
{
    // In CTR mode encrypting and decrypting are the same operation, so the reader and the writer
    // share this function.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key.data(), iv) != 1)
        throw SessionLayerError("Cannot set up the TDLib binlog cipher");
    while (size > 0) {
        // OpenSSL takes int lengths, hence pieces of at most 1 MiB. The context carries the
        // counter from piece to piece, so the split does not affect the result.
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
        int written = 0;
        if (EVP_EncryptUpdate(ctx.get(), data, &written, data, chunk) != 1 || written != chunk)
            throw SessionLayerError("Cannot run the TDLib binlog cipher");
        data += chunk;
        size -= chunk;
    }
}

bool allZero(const SecureBytes &bytes, std::size_t from)
{
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                       [](unsigned char c) { return c == 0; });
}

// Appends one complete event; the checksum covers everything from the size field to the end of the
// payload. The payload length must be a multiple of 4, because the reader rejects other event
// sizes; appendString pads for this. A payload of 12 bytes gives a size field of 28 + 12 + 4 = 44.
void appendEvent(SecureBytes &out, std::uint64_t id, std::int32_t type, std::int32_t flags, const SecureBytes &payload)
{
    const std::size_t start = out.size();
    binlog_tl::appendU32(out, static_cast<std::uint32_t>(kMinEventSize + payload.size()));
    binlog_tl::appendU64(out, id);
    binlog_tl::appendU32(out, static_cast<std::uint32_t>(type));
    binlog_tl::appendU32(out, static_cast<std::uint32_t>(flags));
    binlog_tl::appendU64(out, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    binlog_tl::appendU32(out, crc32Of(out.data() + start, out.size() - start));
}

// Describes an event by positions in the decrypted buffer and owns no bytes, so that buffer must
// outlive it unchanged.
struct Event {
    std::size_t offset = 0;
    std::uint64_t id = 0;
    std::int32_t type = 0;
    std::int32_t flags = 0;
    std::size_t payloadOffset = 0;
    std::size_t payloadSize = 0;
};

// Replay as TDLib does it: new events need increasing ids; a rewrite with a known id
// replaces or erases that event; service events are skipped.
class Replay {
public:
    void apply(const Event &e)
    {
        // Only an id already passed counts as a rewrite: after ids 1, 2 and 3, a flagged event
        // with id 2 replaces event 2, while one with id 4 is handled as new. An erased id cannot
        // be rewritten again, since it is no longer in the map.
        if ((e.flags & kFlagRewrite) && m_any && m_maxId >= e.id) {
            auto it = m_live.find(e.id);
            if (it == m_live.end())
                damaged("the event" + atOffset(e.offset) + " rewrites an unknown event");
            if (e.type == kTypeEmpty)
                m_live.erase(it);
            else
                it->second = e;
            return;
        }
        // Tested before the id order, so service events neither need increasing ids nor move the
        // maximum.
        if (e.type < 0)
            return;
        // m_any lets the very first event have id 0, which would otherwise fail against the
        // initial maximum of 0.
        if (m_any && m_maxId >= e.id)
            damaged("event ids out of order" + atOffset(e.offset));
        m_any = true;
        m_maxId = e.id;
        m_live.emplace(e.id, e);
    }
    const std::map<std::uint64_t, Event> &live() const { return m_live; }

private:
    std::map<std::uint64_t, Event> m_live;
    std::uint64_t m_maxId = 0;
    bool m_any = false;
};

// The pointers lead into the payload that was parsed and are valid only as long as that buffer.
struct EncryptionHeader {
    const unsigned char *salt = nullptr;
    std::size_t saltSize = 0;
    const unsigned char *iv = nullptr;
    const unsigned char *keyHash = nullptr;
};

EncryptionHeader parseEncryptionHeader(const unsigned char *payload, std::size_t size)
{
    EncryptionHeader h;
    std::size_t pos = 4; // a flags word with no flags in use
    const unsigned char *iv = nullptr;
    const unsigned char *hash = nullptr;
    std::size_t ivSize = 0;
    std::size_t hashSize = 0;
    // The strings follow in a fixed order: salt, iv, key hash. The iv must be 16 bytes and the
    // hash 32; the salt may have any length except 0.
    if (size < 4 || !binlog_tl::readString(payload, size, pos, h.salt, h.saltSize)
        || !binlog_tl::readString(payload, size, pos, iv, ivSize)
        || !binlog_tl::readString(payload, size, pos, hash, hashSize) || ivSize != kIvSize || hashSize != 32
        || h.saltSize == 0)
        damaged("malformed encryption header");
    h.iv = iv;
    h.keyHash = hash;
    return h;
}

} // namespace

namespace binlog_tl {

// Little-endian whatever the host's byte order: bytes 01 02 00 00 give 1 + 2 * 256 = 513. The
// casts come before the shifts so that a high top byte does not shift into the sign bit of an int.
std::uint32_t readU32(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t readU64(const unsigned char *p)
{
    return std::uint64_t(readU32(p)) | std::uint64_t(readU32(p + 4)) << 32;
}

void appendU32(SecureBytes &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void appendU64(SecureBytes &out, std::uint64_t v)
{
    appendU32(out, static_cast<std::uint32_t>(v));
    appendU32(out, static_cast<std::uint32_t>(v >> 32));
}

// Writes a TL string: one length byte below 254, otherwise 0xFE and three length bytes, then the
// data, then zeros up to a multiple of 4 counted with the prefix. 5 bytes take 1 + 5 + 2 = 8, and
// 254 bytes take 4 + 254 + 2 = 260. The size must be below 1 << 24 to fit the three length bytes.
void appendString(SecureBytes &out, const unsigned char *data, std::size_t size)
{
    std::size_t written;
    if (size < 254) {
        out.push_back(static_cast<unsigned char>(size));
        written = 1;
    } else {
        out.push_back(0xFE);
        for (int i = 0; i < 3; ++i)
            out.push_back(static_cast<unsigned char>(size >> (8 * i)));
        written = 4;
    }
    out.insert(out.end(), data, data + size);
    written += size;
    while (written % 4 != 0) {
        out.push_back(0);
        ++written;
    }
}

// The counterpart of appendString. On success begin points into data without a copy and pos stands
// after the padding; on failure pos is unchanged, but length may already be overwritten.
bool readString(const unsigned char *data, std::size_t size, std::size_t &pos, const unsigned char *&begin,
                std::size_t &length)
{
    if (pos >= size)
        return false;
    std::size_t prefix = 1;
    length = data[pos];
    if (length == 254) {
        if (size - pos < 4)
            return false;
        length = std::size_t(data[pos + 1]) | std::size_t(data[pos + 2]) << 8 | std::size_t(data[pos + 3]) << 16;
        prefix = 4;
    } else if (length == 255) {
        return false; // 16 MiB and more: never a key-value string
    }
    // Rounds up to a multiple of 4: a length of 5 gives 6, then 8, while a length of 3 gives 4 and
    // stays. The padding must fit in the buffer too.
    std::size_t total = prefix + length;
    total += (4 - total % 4) % 4;
    if (total > size - pos)
        return false;
    begin = data + pos + prefix;
    pos += total;
    return true;
}

} // namespace binlog_tl

std::map<std::string, SecureBytes> BinlogFile::readKeyValues(const SecureBytes &file, std::int32_t type,
                                                             std::string_view databaseKey)
{
    // Decryption works in place, so it runs on a copy; the original bytes are needed again for the
    // zero-tail test below.
    SecureBytes plain = file;
    const std::size_t size = plain.size();

    // The encryption header, when present, is the first event and stays in clear.
    if (size >= kMinEventSize && static_cast<std::int32_t>(readU32(plain.data() + 12)) == kTypeAesCtr) {
        const std::size_t headerSize = readU32(plain.data());
        // The size has to be proved within the buffer before the positions of the checksum and
        // payload are derived from it.
        if (headerSize < kMinEventSize || headerSize > size || headerSize % 4 != 0)
            damaged("malformed encryption header");
        if (crc32Of(plain.data(), headerSize - kTailSize) != readU32(plain.data() + headerSize - kTailSize))
            damaged("checksum mismatch in the encryption header");
        const EncryptionHeader h = parseEncryptionHeader(plain.data() + kHeaderSize, headerSize - kMinEventSize);
        const SecureBytes key = deriveKey(databaseKey, h.salt, h.saltSize);
        const auto check = keyCheck(key);
        // Compared before anything is decrypted; with a wrong key the events would come out as
        // noise and be reported as damage.
        if (CRYPTO_memcmp(check.data(), h.keyHash, check.size()) != 0)
            throw SessionLayerError("TDLib session file is encrypted with another database key (wrong key check)");
        aesCtr(key, h.iv, plain.data() + headerSize, size - headerSize);
    }

    // The walk starts at offset 0 even in an encrypted file: the header is in clear, and Replay
    // skips it for its negative type.
    Replay replay;
    std::vector<Event> partial;
    std::size_t offset = 0;
    // One to three leftover bytes cannot hold a size field and are ignored.
    while (size - offset >= 4) {
        const std::size_t eventSize = readU32(plain.data() + offset);
        const bool badSize = eventSize < kMinEventSize || eventSize > kMaxEventSize || eventSize % 4 != 0;
        if (!badSize && eventSize > size - offset)
            break; // a tail TDLib has not finished writing; TDLib ignores it too
        // The checksum is looked at only for a plausible size; with a size of 0, eventSize -
        // kTailSize would wrap around to a huge length.
        const bool badCrc = !badSize
            && crc32Of(plain.data() + offset, eventSize - kTailSize)
                != readU32(plain.data() + offset + eventSize - kTailSize);
        // In an encrypted file, decryption turns a zero tail into noise, so the zeros are looked
        // for in the untouched file bytes.
        if (badSize || badCrc) {
            // Zero bytes where an event should be are an unwritten tail, not a damaged event.
            if (allZero(file, offset))
                break;
            damaged(badSize ? "bad event size" + atOffset(offset)
                            : "checksum mismatch in the event" + atOffset(offset));
        }
        Event e;
        e.offset = offset;
        e.id = readU64(plain.data() + offset + 4);
        e.type = static_cast<std::int32_t>(readU32(plain.data() + offset + 12));
        e.flags = static_cast<std::int32_t>(readU32(plain.data() + offset + 16));
        e.payloadOffset = offset + kHeaderSize;
        e.payloadSize = eventSize - kMinEventSize;
        if (e.type == kTypeAesCtr && offset != 0)
            damaged("unexpected encryption header" + atOffset(offset));
        offset += eventSize;
        // Partial events wait for the next whole one and are applied with it.
        if (e.flags & kFlagPartial) {
            partial.push_back(e);
            continue;
        }
        // A group cut off by the end of the file never gets here, so none of its events take
        // effect.
        for (const Event &p : partial)
            replay.apply(p);
        partial.clear();
        replay.apply(e);
    }

    std::map<std::string, SecureBytes> values;
    for (const auto &[id, e] : replay.live()) {
        if (e.type != type)
            continue;
        const unsigned char *payload = plain.data() + e.payloadOffset;
        std::size_t pos = 0;
        const unsigned char *key = nullptr;
        const unsigned char *value = nullptr;
        std::size_t keySize = 0;
        std::size_t valueSize = 0;
        // Key and value must fill the payload exactly; bytes left over count as damage.
        if (!binlog_tl::readString(payload, e.payloadSize, pos, key, keySize)
            || !binlog_tl::readString(payload, e.payloadSize, pos, value, valueSize) || pos != e.payloadSize)
            damaged("malformed key-value event" + atOffset(e.offset));
        if (keySize == 0)
            continue;
        // Live events come in id order and emplace does not overwrite, so if two of them hold the
        // same key, the one with the lower id is kept.
        values.emplace(std::string(reinterpret_cast<const char *>(key), keySize),
                       SecureBytes(value, value + valueSize));
    }
    return values;
}

// An empty database key gives a file without header or encryption. Pairs are written in the given
// order with ids from 1, which meets the increasing order Replay demands.
SecureBytes BinlogFile::writeKeyValues(const std::vector<KeyValue> &pairs, std::int32_t type,
                                       std::string_view databaseKey)
{
    SecureBytes out;
    SecureBytes key;
    unsigned char iv[kIvSize];
    if (!databaseKey.empty()) {
        unsigned char salt[kSaltSize];
        if (RAND_bytes(salt, sizeof salt) != 1 || RAND_bytes(iv, sizeof iv) != 1)
            throw SessionLayerError("Cannot make random bytes for the TDLib binlog");
        key = deriveKey(databaseKey, salt, sizeof salt);
        const auto check = keyCheck(key);
        SecureBytes header;
        // The flags word that parseEncryptionHeader steps over.
        binlog_tl::appendU32(header, 0);
        binlog_tl::appendString(header, salt, sizeof salt);
        binlog_tl::appendString(header, iv, sizeof iv);
        binlog_tl::appendString(header, check.data(), check.size());
        appendEvent(out, 0, kTypeAesCtr, 0, header);
    }
    // Taken after the header, which stays in clear because a reader needs its salt and iv before
    // it can decrypt. The header payload is 4 + 36 + 20 + 36 = 96 bytes, so encryption starts at
    // 96 + 32 = 128, or at 0 without a key.
    const std::size_t encryptedFrom = out.size();
    std::uint64_t id = 0;
    for (const KeyValue &pair : pairs) {
        SecureBytes payload;
        binlog_tl::appendString(payload, reinterpret_cast<const unsigned char *>(pair.key.data()), pair.key.size());
        binlog_tl::appendString(payload, pair.value.data(), pair.value.size());
        appendEvent(out, ++id, type, 0, payload);
    }
    // Runs last, over all events in one pass, because appendEvent computes its checksums from
    // clear bytes and the reader decrypts the range with one continuous counter.
    if (!key.empty())
        aesCtr(key, iv, out.data() + encryptedFrom, out.size() - encryptedFrom);
    return out;
}
