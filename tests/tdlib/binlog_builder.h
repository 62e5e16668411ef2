/*
 * Builds the bytes of a log in memory as a list of finished records, which plain() joins in order
 * and encrypted() joins, encrypts and puts behind a clear header. The set() and erase() calls end
 * in event(), where a record is framed and checksummed, and they return the builder so that calls
 * can be chained. The free functions supply the pieces, while sessionString() packs one account
 * into text and uses no builder state.
 */
#pragma once

// Crafts TDLib binlog files for tests, written from the format's rules independently of
// the app's own writer.
#include <QByteArray>
#include <QList>
#include <QString>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>

#include <cstdint>

namespace binlog_test {

constexpr std::int32_t kPmc = 0x4327;
constexpr std::int32_t kConfigPmc = 0x1f18;
constexpr std::int32_t kEmpty = -2;
constexpr std::int32_t kRewrite = 1;
constexpr std::int32_t kPartial = 2;

// Lowest byte first: 0x4327 becomes 27 43 00 00.
inline void putU32(QByteArray &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

inline void putU64(QByteArray &out, std::uint64_t v)
{
    putU32(out, std::uint32_t(v));
    putU32(out, std::uint32_t(v >> 32));
}

// A length below 254 takes one byte; a longer one takes the marker 0xFE and three bytes, lowest
// first. Zeros pad the whole to a multiple of 4: "ok" takes 1 + 2 + 1 = 4 bytes, a 256-byte key 4
// + 256 = 260.
inline QByteArray tlString(const QByteArray &s)
{
    QByteArray out;
    if (s.size() < 254) {
        out.append(char(s.size()));
    } else {
        out.append(char(0xFE));
        for (int i = 0; i < 3; ++i)
            out.append(char(s.size() >> (8 * i)));
    }
    out.append(s);
    while (out.size() % 4)
        out.append('\0');
    return out;
}

inline QByteArray sha1(const QByteArray &data)
{
    unsigned char d[20];
    unsigned int n = 0;
    EVP_Digest(data.constData(), data.size(), d, &n, EVP_sha1(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(d), 20);
}

// A stored auth key: key id from SHA-1, flags, the key, created_at when flag 4 is set.
inline QByteArray authKeyValue(const QByteArray &key, std::uint32_t flags = 1, bool rightId = true)
{
    // The id is the last 8 of the 20 hash bytes. With rightId false one bit flips, so the value is
    // well formed but its id does not match the key.
    QByteArray out = sha1(key).mid(12, 8);
    if (!rightId)
        out[0] = char(out[0] ^ 1);
    putU32(out, flags);
    out.append(tlString(key));
    if (flags & 4)
        out.append(QByteArray(8, '\x41')); // a double; its value does not matter
    return out;
}

inline QByteArray madeUpKey(char seed = 7)
{
    QByteArray key(256, '\0');
    for (int i = 0; i < 256; ++i)
        key[i] = char(seed * 31 + i * 13);
    return key;
}

class BinlogBuilder {
public:
    BinlogBuilder &event(std::uint64_t id, std::int32_t type, std::int32_t flags, const QByteArray &payload)
    {
        QByteArray e;
        // The size counts the whole record: 4 size + 8 id + 4 type + 4 flags + 8 zero bytes + 4
        // checksum = 32, plus the payload.
        putU32(e, std::uint32_t(32 + payload.size()));
        putU64(e, id);
        putU32(e, std::uint32_t(type));
        putU32(e, std::uint32_t(flags));
        putU64(e, 0);
        e.append(payload);
        // The checksum covers all the bytes before it, size field included, so it has to come
        // last.
        putU32(e, std::uint32_t(crc32(0, reinterpret_cast<const Bytef *>(e.constData()), uInt(e.size()))));
        m_events.append(e);
        return *this;
    }
    BinlogBuilder &set(std::uint64_t id, const QByteArray &key, const QByteArray &value, std::int32_t flags = 0,
                       std::int32_t type = kPmc)
    {
        return event(id, type, flags, tlString(key) + tlString(value));
    }
    BinlogBuilder &erase(std::uint64_t id) { return event(id, kEmpty, kRewrite, {}); }
    // The usual signed-in set with ids 1..4.
    BinlogBuilder &signedIn(int dc = 2, const QByteArray &userId = "123456789", const QByteArray &key = madeUpKey())
    {
        set(1, "auth" + QByteArray::number(dc), authKeyValue(key, 5));
        set(2, "main_dc_id", QByteArray::number(dc));
        set(3, "my_id", userId);
        return set(4, "auth", "ok");
    }
    // Gives the byte where a record starts in plain(), without the header that encrypted() adds;
    // the record count itself gives the total length. After signedIn() with its defaults,
    // offsetOf(1) is 32 + 8 for the name + 284 for the value = 324.
    int offsetOf(int index) const
    {
        int offset = 0;
        for (int i = 0; i < index; ++i)
            offset += m_events.at(i).size();
        return offset;
    }

    QByteArray plain() const
    {
        QByteArray out;
        for (const QByteArray &e : m_events)
            out.append(e);
        return out;
    }

    // The file as TDLib writes it for a raw database key: a clear header event, then
    // AES-256-CTR from the end of the header to the end of the file.
    QByteArray encrypted(const QByteArray &password = "cucumber") const
    {
        const QByteArray salt(32, '\x5a');
        // The low two bytes run fffe, ffff, 0000, so the carry comes at the third 16-byte block
        // and only a body over 32 bytes reaches it.
        const QByteArray iv = QByteArray::fromHex("000102030405060708090a0b0c0dfffe"); // the counter carries
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC(password.constData(), password.size(), reinterpret_cast<const unsigned char *>(salt.data()),
                          salt.size(), 2, EVP_sha256(), 32, key);
        unsigned char hash[32];
        unsigned int n = 0;
        HMAC(EVP_sha256(), key, 32, reinterpret_cast<const unsigned char *>("cucumbers everywhere"), 20, hash, &n);
        QByteArray payload;
        putU32(payload, 0);
        payload += tlString(salt) + tlString(iv) + tlString(QByteArray(reinterpret_cast<char *>(hash), 32));
        BinlogBuilder header;
        // The payload is 4 + 36 + 20 + 36 = 96 bytes, so the encrypted part starts at byte 128.
        header.event(0, -3, 0, payload);
        QByteArray body = plain();
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, key, reinterpret_cast<const unsigned char *>(iv.data()));
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(body.data()), &len,
                          reinterpret_cast<const unsigned char *>(body.constData()), body.size());
        EVP_CIPHER_CTX_free(ctx);
        return header.plain() + body;
    }

private:
    QList<QByteArray> m_events;
};

// The 271-byte record in base64url without padding.
inline QByteArray sessionString(int dc, std::uint32_t apiId, const QByteArray &key, std::int64_t userId,
                                char testDc = 0, char bot = 0)
{
    QByteArray r;
    r.append(char(dc));
    for (int i = 3; i >= 0; --i)
        r.append(char(apiId >> (8 * i)));
    r.append(testDc);
    r.append(key);
    for (int i = 7; i >= 0; --i)
        r.append(char(std::uint64_t(userId) >> (8 * i)));
    r.append(bot);
    // The record has 271 bytes only with a 256-byte key, since the key is added without a length;
    // the text is then 362 characters.
    return r.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace binlog_test
