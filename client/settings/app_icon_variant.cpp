/*
 * One constant table holds the texts of each icon, read by enum value in one direction and
 * searched by key in the other.
 */
#include "app_icon_variant.h"

#include <array>

namespace AppIconVariant {

namespace {
struct Row {
    const char *key;
    const char *labelKey;
    const char *assetPath;
};
// The rows must stand in enum order, because the getters index by value without a range check.
constexpr std::array<Row, kCount> kRows{{
    {"default", "appIconDefault", "assets/app_icons/default.png"},
    {"white", "appIconWhite", "assets/app_icons/white.png"},
    {"blue", "appIconBlueGradient", "assets/app_icons/blue.png"},
    {"purple", "appIconPurpleGradient", "assets/app_icons/purple.png"},
    {"pixel", "appIconPixel", "assets/app_icons/pixel.png"},
}};
} // namespace

QString key(Value value) { return QLatin1String(kRows[value].key); }
QString labelKey(Value value) { return QLatin1String(kRows[value].labelKey); }
QString assetPath(Value value) { return QLatin1String(kRows[value].assetPath); }

// "blue" matches at index 2 and gives Blue; an empty or unknown key falls through to DefaultIcon.
Value fromKey(const QString &key)
{
    for (int i = 0; i < kCount; ++i) {
        if (key == QLatin1String(kRows[i].key))
            return static_cast<Value>(i);
    }
    return DefaultIcon;
}

} // namespace AppIconVariant
