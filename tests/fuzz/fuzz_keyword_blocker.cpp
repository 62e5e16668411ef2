// The keyword blocker: rules are the input's lines up to a zero byte, the text comes after it.
// Each call must end within the blocker's own budget; libFuzzer's timeout catches one that
// does not.
#include "platform/preferences.h"
#include "settings/keyword_blocker.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *zero = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    const std::size_t rulesSize = zero ? std::size_t(zero - data) : size;
    const QString rules = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(rulesSize));
    const QString text = zero
        ? QString::fromUtf8(reinterpret_cast<const char *>(zero + 1), qsizetype(size - rulesSize - 1))
        : QString();
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setStringList(QStringLiteral("spamBlockKeywords"), rules.split(u'\n').mid(0, 16));
    KeywordBlocker blocker;
    blocker.initialize(prefs);
    blocker.matches(text);
    // A second call reuses the compiled rules and gives the same answer.
    if (blocker.matches(text) != blocker.matches(text))
        __builtin_trap();
    return 0;
}
