/*
 * Translates between a map of stored session values and a SessionRecord. Reading goes from the
 * sign-in state to the main DC, then to the key entry named after that DC, whose length, flags and
 * key id must agree before the key is copied; the user id and bot flag follow, and the record
 * checks its own ranges last. Writing builds the same entries from a record, and both directions
 * compute the key id with one function.
 */
#include "session_binlog.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

constexpr std::uint32_t kAuthFlag = 1;
constexpr std::uint32_t kHasCreatedAt = 4;
constexpr std::uint32_t kHasExpiresAt = 8;

std::string_view text(const SecureBytes &value) { return {reinterpret_cast<const char *>(value.data()), value.size()}; }

const SecureBytes *find(const SessionBinlog::Values &values, const std::string &key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

// Succeeds only if the whole text is one decimal number within 64 bits: "42" passes, while an
// empty text, "42x" and "+42" fail. A minus sign is accepted, so callers test the value
// themselves; out may be changed even on failure.
bool parseDecimal(std::string_view s, std::int64_t &out)
{
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

SecureBytes bytesOf(std::string_view s) { return SecureBytes(s.begin(), s.end()); }

} // namespace

std::uint64_t SessionBinlog::authKeyId(const unsigned char *key, std::size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(key, size, digest, &length, EVP_sha1(), nullptr) != 1 || length != 20)
        throw SessionLayerError("Cannot hash the TDLib session auth key");
    // Eight bytes from offset 12 end exactly at the end of the 20-byte digest, hence the length
    // check above.
    const std::uint64_t id = binlog_tl::readU64(digest + 12);
    OPENSSL_cleanse(digest, sizeof digest);
    return id;
}

SessionRecord SessionBinlog::recordFrom(const Values &values, std::uint32_t apiId, std::int64_t userId, bool testDc)
{
    const SecureBytes *auth = find(values, "auth");
    if (!auth)
        throw SessionLayerError("TDLib session is not signed in");
    if (text(*auth) == "logout" || text(*auth) == "destroy")
        throw SessionLayerError("TDLib session is logged out");
    if (text(*auth) != "ok")
        throw SessionLayerError("TDLib session is not signed in");

    SessionRecord record;
    record.apiId = apiId;
    record.testDc = testDc;

    // Without main_dc_id TDLib takes DC 1.
    std::int64_t dc = 1;
    if (const SecureBytes *mainDc = find(values, "main_dc_id")) {
        // The limit of 255 keeps the cast to one byte below lossless; check() narrows the range
        // further at the end.
        if (!parseDecimal(text(*mainDc), dc) || dc <= 0 || dc > 255)
            throw SessionLayerError("TDLib session has an invalid main DC id");
    }
    record.dcId = static_cast<std::uint8_t>(dc);
    const std::string dcText = std::to_string(dc);

    const SecureBytes *stored = find(values, "auth" + dcText);
    if (!stored)
        throw SessionLayerError("TDLib session has no auth key for DC " + dcText);
    // key id (8), flags (4), the key as a TL string, then the optional times.
    const unsigned char *p = stored->data();
    const std::size_t size = stored->size();
    // Starts past the key id and flags; readString moves pos on past the key. A 256-byte TL string
    // has a 4-byte length and needs no padding, so the key ends at 12 + 260 = 272.
    std::size_t pos = 12;
    const unsigned char *key = nullptr;
    std::size_t keySize = 0;
    const std::string malformed = "TDLib session auth key for DC " + dcText + " is malformed";
    if (size < 12 || !binlog_tl::readString(p, size, pos, key, keySize) || keySize != SessionRecord::kKeySize)
        throw SessionLayerError(malformed);
    const std::uint32_t flags = binlog_tl::readU32(p + 8);
    if (flags & kHasCreatedAt)
        pos += 8;
    if (flags & kHasExpiresAt)
        pos += 16;
    // The entry must end exactly here: 272 bytes with no times, 280 with the first flag, 288 with
    // the second and 296 with both.
    if (pos != size)
        throw SessionLayerError(malformed);
    if (!(flags & kAuthFlag))
        throw SessionLayerError("TDLib session auth key for DC " + dcText + " is not authorized");
    if (authKeyId(key, keySize) != binlog_tl::readU64(p))
        throw SessionLayerError("TDLib session auth key for DC " + dcText + " does not match its key id");
    std::copy_n(key, SessionRecord::kKeySize, record.key.begin());

    record.userId = userId;
    // An absent my_id is accepted and the caller's id stands; a present one must agree with it.
    if (const SecureBytes *myId = find(values, "my_id")) {
        std::int64_t stored = 0;
        // An old form carries five characters before the number.
        const std::string_view raw = text(*myId);
        if (!parseDecimal(raw, stored) && !(raw.size() > 5 && parseDecimal(raw.substr(5), stored)))
            throw SessionLayerError("TDLib session has an invalid user id");
        if (stored != userId)
            throw SessionLayerError("TDLib session belongs to user " + std::to_string(stored) + ", not "
                                    + std::to_string(userId));
    }
    if (const SecureBytes *bot = find(values, "auth_is_bot"))
        record.bot = text(*bot) == "true";
    // Catches what the steps above let through, such as DC 200 or a key of zeros.
    record.check();
    return record;
}

std::vector<BinlogFile::KeyValue> SessionBinlog::pairsFor(const SessionRecord &record)
{
    // The layout recordFrom reads, with only kAuthFlag set and so no times: 8 + 4 + 260 = 272
    // bytes.
    SecureBytes authKey;
    binlog_tl::appendU64(authKey, authKeyId(record.key.data(), record.key.size()));
    binlog_tl::appendU32(authKey, kAuthFlag);
    binlog_tl::appendString(authKey, record.key.data(), record.key.size());

    const std::string dc = std::to_string(record.dcId);
    std::vector<BinlogFile::KeyValue> pairs;
    pairs.push_back({"auth" + dc, std::move(authKey)});
    pairs.push_back({"main_dc_id", bytesOf(dc)});
    pairs.push_back({"my_id", bytesOf(std::to_string(record.userId))});
    pairs.push_back({"auth", bytesOf("ok")});
    if (record.bot)
        pairs.push_back({"auth_is_bot", bytesOf("true")});
    return pairs;
}
