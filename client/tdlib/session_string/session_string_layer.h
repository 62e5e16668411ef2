#pragma once

// The session-string functions for a TDLib build that lacks them: export of a signed-in
// td.binlog as a session string, import of a session string as a fresh td.binlog, and the
// text of the last failure. The C names are exported; TdBindings binds the C++ ones.

namespace session_layer {

// A base64url session string, valid until the next export on this thread, or null.
const char *exportSessionString(const char *binlogPath, int apiId, int zero, long long userId);
// 0 on success; non-zero with the reason in lastError().
int importSessionString(const char *sessionString, const char *binlogPath);
// The text of the last failure on this thread, or null.
const char *lastError();

} // namespace session_layer

extern "C" {
__attribute__((visibility("default"))) const char *td_vesk_export_session_string(const char *binlog_path, int api_id,
                                                                                 int zero, long long user_id);
__attribute__((visibility("default"))) int td_vesk_import_session_string(const char *session_string,
                                                                         const char *binlog_path);
__attribute__((visibility("default"))) const char *td_vesk_last_error();
}
