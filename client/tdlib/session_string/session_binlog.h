#pragma once

#include "binlog_file.h"
#include "session_record.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a signed-in TDLib session keeps in td.binlog's key-value store, in both directions.
class SessionBinlog {
public:
    using Values = std::map<std::string, SecureBytes>;

    // The record of the signed-in session in `values`; the API id is the caller's, since
    // TDLib does not store it. Throws SessionLayerError when the session is not signed in
    // or its key is missing or malformed.
    static SessionRecord recordFrom(const Values &values, std::uint32_t apiId, std::int64_t userId, bool testDc);

    // The smallest set of pairs that TDLib opens as this signed-in session.
    static std::vector<BinlogFile::KeyValue> pairsFor(const SessionRecord &record);

    // MTProto's key id: bytes 12..19 of SHA-1 of the key, little-endian.
    static std::uint64_t authKeyId(const unsigned char *key, std::size_t size);
};
