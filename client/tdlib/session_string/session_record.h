#pragma once

#include "secure_bytes.h"

#include <array>
#include <cstdint>
#include <string_view>

// The 271-byte session record: DC id, API id, test-DC flag, 256-byte auth key, user id
// and bot flag; carried as base64url text.
class SessionRecord {
public:
    static constexpr std::size_t kSize = 271;
    static constexpr std::size_t kKeySize = 256;
    static constexpr std::int64_t kMaxUserId = (std::int64_t(1) << 40) - 1;

    SessionRecord() = default;
    SessionRecord(const SessionRecord &other) = default;
    SessionRecord &operator=(const SessionRecord &other) = default;
    ~SessionRecord() { OPENSSL_cleanse(key.data(), key.size()); }

    // Decodes base64url (or standard base64, padding optional) and checks every field;
    // throws SessionLayerError with the reason.
    static SessionRecord decode(std::string_view text);
    // Throws SessionLayerError when a field is out of range.
    void check() const;
    // The record as base64url without padding.
    SecureBytes encode() const;

    std::uint8_t dcId = 0;
    std::uint32_t apiId = 0;
    bool testDc = false;
    std::array<unsigned char, kKeySize> key{};
    std::int64_t userId = 0;
    bool bot = false;
};
