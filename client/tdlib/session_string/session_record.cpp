/*
 * Converts a fixed-size session record to and from base64 text. Decoding trims blanks, turns the
 * text into bytes, insists on the exact size and then reads big-endian fields at fixed offsets;
 * encoding writes them in the same order, so a layout change must be made in both. decode() ends
 * with check(), while encode() does not call it, so a record filled by hand needs check() first.
 */
#include "session_record.h"

#include <algorithm>
#include <string>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-' || c == '+')
        return 62;
    if (c == '_' || c == '/')
        return 63;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

[[noreturn]] void bad(const char *what) { throw SessionLayerError(std::string("TDLib session string ") + what); }

// Base64 of either alphabet; the trailing padding is optional.
bool decodeBase64(std::string_view text, SecureBytes &out)
{
    std::size_t end = text.size();
    for (int padding = 0; padding < 2 && end > 0 && text[end - 1] == '='; ++padding)
        --end;
    const std::string_view body = text.substr(0, end);
    // One character left over carries 6 bits, too few for a byte; two carry one byte and three
    // carry two.
    if (body.size() % 4 == 1)
        return false;
    out.clear();
    out.reserve(body.size() * 3 / 4 + 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : body) {
        const int v = sextet(c);
        if (v < 0)
            return false;
        // acc holds bits not yet written: two characters give 12 bits, of which 8 go out as a byte
        // and 4 wait. Bits that never fill a byte are dropped at the end.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    return true;
}

std::uint64_t readBigEndian(const unsigned char *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

SessionRecord SessionRecord::decode(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    if (text.empty())
        bad("is empty");
    SecureBytes bytes;
    if (!decodeBase64(text, bytes))
        bad("is not valid base64url");
    if (bytes.size() != kSize)
        throw SessionLayerError("TDLib session string decoded size is " + std::to_string(bytes.size()) + ", expected "
                                + std::to_string(kSize));
    SessionRecord r;
    // Offsets: DC 0, API id 1 to 4, test flag 5, key 6 to 261, user id 262 to 269, bot flag 270.
    r.dcId = bytes[0];
    r.apiId = static_cast<std::uint32_t>(readBigEndian(&bytes[1], 4));
    if (bytes[5] > 1)
        bad("has an invalid test-DC flag");
    r.testDc = bytes[5] == 1;
    std::copy_n(&bytes[6], kKeySize, r.key.begin());
    // An id with its top bit set becomes negative here and is refused by check().
    r.userId = static_cast<std::int64_t>(readBigEndian(&bytes[262], 8));
    if (bytes[270] > 1)
        bad("has an invalid bot flag");
    r.bot = bytes[270] == 1;
    r.check();
    return r;
}

void SessionRecord::check() const
{
    // Production has DCs 1 to 5, the test environment 1 to 3; TDLib logs out on any other.
    if (dcId == 0 || dcId > (testDc ? 3 : 5))
        bad("has invalid DC id");
    if (apiId == 0)
        bad("has invalid API id");
    if (userId <= 0 || userId > kMaxUserId)
        bad("has invalid user id");
    if (std::all_of(key.begin(), key.end(), [](unsigned char c) { return c == 0; }))
        bad("has an empty auth key");
}

SecureBytes SessionRecord::encode() const
{
    SecureBytes bytes;
    bytes.reserve(kSize);
    bytes.push_back(dcId);
    for (int i = 3; i >= 0; --i)
        bytes.push_back(static_cast<unsigned char>(apiId >> (8 * i)));
    bytes.push_back(testDc ? 1 : 0);
    bytes.insert(bytes.end(), key.begin(), key.end());
    const auto user = static_cast<std::uint64_t>(userId);
    for (int i = 7; i >= 0; --i)
        bytes.push_back(static_cast<unsigned char>(user >> (8 * i)));
    bytes.push_back(bot ? 1 : 0);

    SecureBytes text;
    // 271 bytes need (1084 + 2) / 3 = 362 characters. The extra one leaves room for the null that
    // the exporter appends, without a reallocation.
    text.reserve((kSize * 4 + 2) / 3 + 1);
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            text.push_back(static_cast<unsigned char>(kAlphabet[(acc >> bits) & 0x3F]));
        }
        acc &= (1u << bits) - 1;
    }
    // 271 bytes are 2168 bits, or 361 full characters and 2 bits over; those move up by 4 and
    // zeros fill the rest of the last character.
    if (bits > 0)
        text.push_back(static_cast<unsigned char>(kAlphabet[(acc << (6 - bits)) & 0x3F]));
    return text;
}
