// The session-string layer's decoders: the base64 session record and TDLib's binlog.
#include "tdlib/session_string/binlog_file.h"
#include "tdlib/session_string/session_record.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Runs both decoders over the same whole input, each in its own try, so that a SessionLayerError
// from the record decoder does not keep the binlog reader from running; other exceptions escape.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        SessionRecord::decode(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const SessionLayerError &) {}
    try {
        const SecureBytes file(data, data + size);
        BinlogFile::readKeyValues(file, BinlogFile::kBinlogPmcType, BinlogFile::kEmptyDatabaseKey);
    } catch (const SessionLayerError &) {}
    return 0;
}
