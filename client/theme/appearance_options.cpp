/*
 * Converts the appearance enums to their stored names and labels, and stored names back to enum
 * values. Each enum has parallel arrays indexed by its numeric value: the name and label functions
 * index them directly, while fromName searches the names through one shared template. A value
 * added to or moved within an enum needs the same change in each of its arrays.
 */
#include "appearance_options.h"

#include <array>

namespace {

// Searches the names in order and returns the index of the match as the enum value. The comparison
// is exact: "dark" in kModeNames gives index 2, while "Dark", an empty text or an unknown name
// gives nothing and leaves the default to the caller.
template <typename E, std::size_t N>
std::optional<E> lookup(const std::array<const char *, N> &names, const QString &name)
{
    for (std::size_t i = 0; i < N; ++i) {
        // The cast relies on enums that count from 0 without gaps.
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// These names are the stored form, so renaming one makes fromName reject settings saved under the
// old name.
constexpr std::array<const char *, 3> kModeNames{"system", "light", "dark"};
constexpr std::array<const char *, 3> kModeLabels{"appLocaleFollowSystem", "themeModeLight", "themeModeDark"};
constexpr std::array<const char *, 2> kBadgeModeNames{"messages", "chats"};
constexpr std::array<const char *, 2> kBadgeModeLabels{"themeUnreadMessageCount", "themeUnreadChatCount"};
constexpr std::array<const char *, 2> kOverflowNames{"capped", "exact"};
constexpr std::array<const char *, 2> kOverflowLabels{"themeUnreadCountCapAt99", "themeUnreadCountShowActual"};
constexpr std::array<const char *, 3> kPlacementNames{"top", "chronological", "secondScreen"};
constexpr std::array<const char *, 3> kPlacementLabels{
    "themeGroupAssistantTopCollapsed", "themeGroupAssistantSortByTime", "themeGroupAssistantSecondPageFirst"};
constexpr std::array<const char *, 9> kMonoNames{"system",
                                                 "sfMono",
                                                 "menlo",
                                                 "monaco",
                                                 "courierNew",
                                                 "googleRobotoMono",
                                                 "googleSourceCodePro",
                                                 "googleJetBrainsMono",
                                                 "custom"};
constexpr std::array<const char *, 9> kMonoLabels{
    "themeSystemMonospace", "SF Mono",         "Menlo",          "Monaco",     "Courier New",
    "Roboto Mono",          "Source Code Pro", "JetBrains Mono", "Custom Font"};
// Web fonts have no family of their own here: it comes from the web family.
constexpr std::array<const char *, 9> kMonoFamilies{"Menlo", "SF Mono", "Menlo", "Monaco", "Courier New",
                                                    nullptr, nullptr,   nullptr, "Menlo"};
// Entries are set exactly where kMonoFamilies is null, at indexes 5 to 7. The two arrays must stay
// complementary, or a choice would end up with an empty family.
constexpr std::array<const char *, 9> kMonoWebFamilies{
    nullptr, nullptr, nullptr, nullptr, nullptr, "Roboto Mono", "Source Code Pro", "JetBrains Mono", nullptr};

} // namespace

namespace AppearanceMode {
// The value is used as an index without a range check, so it must be a member of the enum; numbers
// from outside should come in through fromName as names instead.
QString name(Value value) { return QLatin1String(kModeNames[value]); }
std::optional<Value> fromName(const QString &name) { return lookup<Value>(kModeNames, name); }
QString labelKey(Value value) { return QLatin1String(kModeLabels[value]); }
} // namespace AppearanceMode

namespace UnreadBadgeMode {
QString name(Value value) { return QLatin1String(kBadgeModeNames[value]); }
std::optional<Value> fromName(const QString &name) { return lookup<Value>(kBadgeModeNames, name); }
QString labelKey(Value value) { return QLatin1String(kBadgeModeLabels[value]); }
} // namespace UnreadBadgeMode

namespace UnreadBadgeOverflowMode {
QString name(Value value) { return QLatin1String(kOverflowNames[value]); }
std::optional<Value> fromName(const QString &name) { return lookup<Value>(kOverflowNames, name); }
QString labelKey(Value value) { return QLatin1String(kOverflowLabels[value]); }
QString format(Value value, qint64 count)
{
    // While capped, 99 is shown as "99" and 100 as "99+"; exact mode shows "100". Zero and
    // negative counts are printed as they are.
    if (value == Exact || count < 100)
        return QString::number(count);
    return QStringLiteral("99+");
}
} // namespace UnreadBadgeOverflowMode

namespace GroupAssistantPlacement {
QString name(Value value) { return QLatin1String(kPlacementNames[value]); }
std::optional<Value> fromName(const QString &name) { return lookup<Value>(kPlacementNames, name); }
QString labelKey(Value value) { return QLatin1String(kPlacementLabels[value]); }
} // namespace GroupAssistantPlacement

namespace AppMonospaceFontChoice {
QString name(Value value) { return QLatin1String(kMonoNames[value]); }
std::optional<Value> fromName(const QString &name) { return lookup<Value>(kMonoNames, name); }
QString label(Value value) { return QLatin1String(kMonoLabels[value]); }
QString fontFamily(Value value)
{
    // The web family decides first, since the plain family is null for these choices. "JetBrains
    // Mono" becomes "JetBrainsMono".
    if (kMonoWebFamilies[value])
        return QString(QLatin1String(kMonoWebFamilies[value])).remove(u' ');
    // System and Custom both come out as Menlo here.
    return QLatin1String(kMonoFamilies[value]);
}
std::optional<QString> webFamily(Value value)
{
    if (!kMonoWebFamilies[value])
        return std::nullopt;
    return QString(QLatin1String(kMonoWebFamilies[value]));
}
} // namespace AppMonospaceFontChoice
