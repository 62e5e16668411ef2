#pragma once

#include "secure_bytes.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// TDLib's binlog format: framed events with a CRC-32 each, AES-256-CTR after an
// encryption header event, replayed with rewrite and erase rules.
class BinlogFile {
public:
    // Event type of TDLib's main key-value store in td.binlog.
    static constexpr std::int32_t kBinlogPmcType = 0x4327;
    // The raw key TDLib uses for an empty database encryption key.
    static constexpr std::string_view kEmptyDatabaseKey = "cucumber";

    struct KeyValue {
        std::string key;
        SecureBytes value;
    };

    // The live key-value pairs of events of `type` after replay. The first live event of
    // a key wins, as in TDLib. Throws SessionLayerError for a damaged file or a wrong key.
    static std::map<std::string, SecureBytes> readKeyValues(const SecureBytes &file, std::int32_t type,
                                                            std::string_view databaseKey);

    // A fresh binlog: an encryption header with a random salt and iv, then one event of
    // `type` per pair with ids 1, 2, 3...
    static SecureBytes writeKeyValues(const std::vector<KeyValue> &pairs, std::int32_t type,
                                      std::string_view databaseKey);
};

// Little-endian readers and TL strings, shared by the session code.
namespace binlog_tl {

std::uint32_t readU32(const unsigned char *p);
std::uint64_t readU64(const unsigned char *p);
void appendU32(SecureBytes &out, std::uint32_t v);
void appendU64(SecureBytes &out, std::uint64_t v);
void appendString(SecureBytes &out, const unsigned char *data, std::size_t size);

// Reads a TL string at `pos` within [0, size); advances pos past its padding. False when
// the bytes do not hold a whole string.
bool readString(const unsigned char *data, std::size_t size, std::size_t &pos, const unsigned char *&begin,
                std::size_t &length);

} // namespace binlog_tl
