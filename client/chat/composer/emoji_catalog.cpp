/*
 * Stores the built-in emoji as one space-separated string per category and splits them into lists
 * on first use. The table is compile-time data; emojiCategories converts it once and hands out the
 * same list afterwards. Titles stay string-table keys, so the caller looks up the text to show.
 */
#include "emoji_catalog.h"

namespace {

// Each category is one text of emoji separated by single spaces.
struct CategorySource {
    const char *titleKey;
    // The compiler joins adjacent literals without a separator, so the space that ends a line
    // keeps its last emoji apart from the first of the next. Without it the two would become one
    // entry.
    const char *emojis;
};

// clang-format off
constexpr CategorySource kSources[] = {
    {"emojiCategorySmileysAndEmotion",
     "😀 😃 😄 😁 😆 😅 🤣 😂 🙂 🙃 😉 😊 😇 🥰 😍 🤩 😘 😗 ☺️ 😚 "
     "😙 😋 😛 😜 🤪 😝 🤑 🤗 🤭 🤫 🤔 🤐 🤨 😐 😑 😶 😏 😒 🙄 😬 "
     "😌 😔 😴 😷 🤒 🤕 🤢 🤮 🥵 🥶 🥴 😵 🤯 🤠 🥳 😎 🤓 🧐 😕 😟 "
     "🙁 ☹️ 😮 😯 😲 😳 🥺 😦 😧 😨 😰 😥 😢 😭 😱 😖 😣 😞 😓 😩 "
     "😫 🥱 😤 😡 😠 🤬 😈 👿 💀 ☠️ 💩 🤡 👹 👺 👻 👽 👾 🤖 😺 😸 "
     "😹 😻 😼 😽 🙀 😿 😾"},
    {"emojiCategoryPeopleAndBody",
     "👋 🤚 🖐 ✋ 🖖 👌 🤏 ✌️ 🤞 🤟 🤘 🤙 👈 👉 👆 🖕 👇 ☝️ 👍 👎 "
     "✊ 👊 🤛 🤜 👏 🙌 👐 🤲 🤝 🙏 ✍️ 💅 🤳 💪 🦵 🦶 👂 👃 🧠 👀 "
     "👁 👅 👄 💋 🩸"},
    {"emojiCategoryAnimalsAndNature",
     "🐶 🐱 🐭 🐹 🐰 🦊 🐻 🐼 🐨 🐯 🦁 🐮 🐷 🐸 🐵 🙈 🙉 🙊 🐒 🐔 "
     "🐧 🐦 🐤 🐣 🐥 🦆 🦅 🦉 🦇 🐺 🐗 🐴 🦄 🐝 🐛 🦋 🐌 🐞 🐜 🦟 "
     "🦗 🕷 🦂 🐢 🐍 🦎 🐙 🦑 🦐 🦞 🦀 🐡 🐠 🐟 🐬 🐳 🐋 🦈 🐊 🐅 "
     "🐆 🦓 🦍 🐘 🦛 🦏 🐪 🐫 🦒 🦘 🐃 🐂 🐄 🐎 🐖 🐏 🐑 🦙 🐐 🦌 "
     "🐕 🐩 🐈 🐓 🦃 🦚 🦜 🌵 🌲 🌸 ❄️ 💧 🌊"},
    {"emojiCategoryFoodAndDrink",
     "🍏 🍎 🍐 🍊 🍋 🍌 🍉 🍇 🍓 🫐 🍈 🍒 🍑 🥭 🍍 🥥 🥝 🍅 🍆 🥑 "
     "🥦 🥬 🥒 🌶 🫑 🌽 🥕 🫒 🧄 🧅 🥔 🍠 🥐 🥯 🍞 🥖 🥨 🧀 🥚 🍳 "
     "🧈 🥞 🧇 🥓 🥩 🍗 🍖 🌭 🍔 🍟 🍕 🥪 🥙 🧆 🌮 🌯 🥗 🥘 🍝 🍜 "
     "🍲 🍛 🍣 🍱 🥟 🍤 🍙 🍚 🍘 🍥 🥠 🍢 🍡 🍧 🍨 🍦 🥧 🧁 🍰 🎂 "
     "🍮 🍭 🍬 🍫 🍸 🍹 🍾"},
    {"emojiCategoryActivitiesAndSports",
     "⚽️ 🏀 🏈 ⚾️ 🥎 🎾 🏐 🏉 🥏 🎱 🪀 🏓 🏸 🏒 🏑 🥍 🏏 🥅 ⛳️ 🪁 "
     "🏹 🎣 🤿 🥊 🥋 🎽 🛹 🛼 🛷 ⛸ 🥌 🎿 ⛷ 🏂 🏋️ 🤼 🤸 ⛹️ 🤺 🤾 "
     "🏌️ 🏇 🧘 🏄 🏊 🤽 🚣 🧗 🚵 🚴 🏆 🥇 🥈 🥉 🏅 🎖 🏵 🎗 🎫 🎟 "
     "🎪 🤹 🎬 🎨 🎭"},
    {"emojiCategoryTravelAndPlaces",
     "🚗 🚕 🚙 🚌 🚎 🏎 🚓 🚑 🚒 🚐 🛻 🚚 🚛 🚜 🛵 🏍 🛺 🚲 🛴 🚨 "
     "🚔 🚍 🚘 🚖 🚡 🚠 🚟 🚃 🚋 🚞 🚝 🚄 🚅 🚈 🚂 🚆 🚇 🚊 🚉 ✈️ "
     "🛫 🛬 🛩 💺 🛰 🚀 🛸 🚁 🛶 ⛵️ 🚤 🛥 🛳 ⛴ 🚢 ⚓️ ⛽️ 🚧 🚦 🚥 "
     "🚏 🗺 🗿 🗽 🗼 🏰 🏯 🏟 🎡 🎢 🎠 ⛲️ 🌃 🌉 🌁"},
    {"emojiCategoryObjects",
     "⌚️ 📱 💻 ⌨️ 🖥 🖨 🖱 🕹 💽 💾 💿 📀 📼 📷 📸 📹 🎥 📽 🎞 📞 "
     "☎️ 📟 📠 📺 📻 🎙 🎚 🎛 🧭 ⏱ ⏲ ⏰ 🕰 ⌛️ ⏳ 📡 🔋 🔌 💡 🔦 "
     "🕯️ 🧯 🛢️ 💸 💵 💴 💶 💷 💰 💳 💎 ⚖️ 🧰 🔧 🔨 ⚒ 🛠 ⛏ 🔩 ⚙️ "
     "🧱 ⛓️ 🧲 🔫 💣 🧨 🪓 🔪 🗡️ ⚔️ 🛡 🚬 ⚰️ 🏺 🔮 📿 🧿 💈 ⚗️ 🔭 "
     "🔬 🕳 🩹 🩺 💊 💉 🧬 🦠 🧫 🧪 🌡 📖 🔖 🔗"},
    {"emojiCategorySymbols",
     "❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖 💘 💝 💟 ☮️ "
     "✝️ ☪️ 🕉 ☸️ ✡️ 🔯 🕎 ☯️ ☦️ 🛐 ⛎ ♈️ ♉️ ♊️ ♋️ ♌️ ♍️ ♎️ ♏️ ♐️ "
     "♑️ ♒️ ♓️ 🆔 ⚛️ ✅ ❌ ⭕️ 🛑 ⛔️ 📛 🚫 💯 💢 ♨️ 🚷 🔞 📵 🚭 ❗️ "
     "❓ ‼️ ⁉️ 🔅 🔆 ⚠️ 🚸 🔱 ♻️ 🔢 ▶️ ⏸"},
};
// clang-format on

QList<EmojiCategory> buildCategories()
{
    // Splitting at spaces rather than by character keeps entries of several code points whole,
    // such as ❤️, a heart followed by a presentation selector.
    QList<EmojiCategory> categories;
    for (const CategorySource &source : kSources)
        categories.append(
            {QString::fromLatin1(source.titleKey), QString::fromUtf8(source.emojis).split(u' ', Qt::SkipEmptyParts)});
    return categories;
}

} // namespace

const QList<EmojiCategory> &emojiCategories()
{
    // Initialised on the first call, which C++ makes thread-safe, and kept until the program
    // exits, so the returned reference stays valid.
    static const QList<EmojiCategory> categories = buildCategories();
    return categories;
}
