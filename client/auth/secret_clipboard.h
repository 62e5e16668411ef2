#pragma once

#include <QString>
#include <chrono>

// The system clipboard for secrets: a copied secret is cleared after a while unless the
// clipboard holds something else by then. Only a hash of the secret is kept meanwhile.
namespace SecretClipboard {

constexpr std::chrono::seconds kClearAfter(60);

void copy(const QString &secret, std::chrono::milliseconds clearAfter = kClearAfter);

} // namespace SecretClipboard
