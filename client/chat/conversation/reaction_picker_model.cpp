/*
 * Supplies the emoji for a message's reactions: a fixed quick list, a longer standard list and the
 * user's custom-emoji packs as tabs. expand() copies the packs and the premium flag from the
 * shared CustomEmojiPackStore, unless setSource has supplied them. tabs() and content() are
 * computed from that copy and the selected key on each read, so a change to the state has to emit
 * changed() for QML to read them again.
 */
#include "reaction_picker_model.h"

#include "chat/composer/custom_emoji_pack_store.h"

#include <QVariantMap>

const QStringList &ReactionPickerModel::quickReactionEmoji()
{
    static const QStringList emoji
        = {QStringLiteral("\U0001F44D"), QStringLiteral("\u2764\uFE0F"), QStringLiteral("\U0001F525"),
           QStringLiteral("\U0001F389"), QStringLiteral("\U0001F601"),   QStringLiteral("\U0001F622"),
           QStringLiteral("\U0001F621")};
    return emoji;
}

const QStringList &ReactionPickerModel::standardReactionEmoji()
{
    static const QStringList emoji
        = {QStringLiteral("\U0001F44D"),       QStringLiteral("\U0001F44E"), QStringLiteral("\u2764\uFE0F"),
           QStringLiteral("\U0001F525"),       QStringLiteral("\U0001F970"), QStringLiteral("\U0001F44F"),
           QStringLiteral("\U0001F601"),       QStringLiteral("\U0001F914"), QStringLiteral("\U0001F92F"),
           QStringLiteral("\U0001F631"),       QStringLiteral("\U0001F92C"), QStringLiteral("\U0001F622"),
           QStringLiteral("\U0001F389"),       QStringLiteral("\U0001F929"), QStringLiteral("\U0001F92E"),
           QStringLiteral("\U0001F4A9"),       QStringLiteral("\U0001F64F"), QStringLiteral("\U0001F44C"),
           QStringLiteral("\U0001F54A\uFE0F"), QStringLiteral("\U0001F921"), QStringLiteral("\U0001F971"),
           QStringLiteral("\U0001F974"),       QStringLiteral("\U0001F60D"), QStringLiteral("\U0001F433"),
           QStringLiteral("\U0001F31A"),       QStringLiteral("\U0001F32D"), QStringLiteral("\U0001F4AF"),
           QStringLiteral("\U0001F923"),       QStringLiteral("\u26A1"),     QStringLiteral("\U0001F34C"),
           QStringLiteral("\U0001F3C6"),       QStringLiteral("\U0001F494"), QStringLiteral("\U0001F928"),
           QStringLiteral("\U0001F610"),       QStringLiteral("\U0001F353"), QStringLiteral("\U0001F37E"),
           QStringLiteral("\U0001F48B"),       QStringLiteral("\U0001F595"), QStringLiteral("\U0001F608"),
           QStringLiteral("\U0001F634")};
    return emoji;
}

ReactionPickerModel::ReactionPickerModel(QObject *parent) : QObject(parent) {}

// Stickers without a custom emoji id are kept as 0, so positions match the set; content() leaves
// those out.
QList<ReactionPickerModel::Pack> ReactionPickerModel::packsFrom(const QList<CustomEmojiPack> &packs)
{
    QList<Pack> out;
    for (const CustomEmojiPack &pack : packs) {
        Pack p{pack.id, {}};
        for (const StickerStore::Item &item : pack.stickers)
            p.emojiIds << item.customEmojiId;
        out << p;
    }
    return out;
}

void ReactionPickerModel::setSource(QList<Pack> packs, bool isPremium)
{
    m_packs = std::move(packs);
    m_isPremium = isPremium;
    // From here on readStore returns early and expand does not touch the shared store, so the
    // given packs are not overwritten.
    m_ownSource = true;
    emit changed();
}

void ReactionPickerModel::readStore()
{
    if (m_ownSource)
        return;
    const CustomEmojiPackStore &store = CustomEmojiPackStore::shared();
    m_isPremium = store.isPremium();
    m_packs = packsFrom(store.packs());
}

QVariantList ReactionPickerModel::tabs() const
{
    // Without premium or packs there would be just the standard tab, so no tabs are given.
    if (!m_isPremium || m_packs.isEmpty())
        return {};
    QVariantList out{QVariantMap{{"key", kStandardTab}, {"customEmojiId", 0}}};
    for (const Pack &pack : m_packs) {
        // The tab's picture is the pack's first emoji, or 0 for an empty pack.
        const qint64 first = pack.emojiIds.isEmpty() ? 0 : pack.emojiIds.first();
        // Ids go out as strings because JavaScript numbers hold integers exactly only up to 2^53,
        // and a larger 64-bit id could be rounded.
        out << QVariantMap{{"key", QString::number(pack.id)}, {"customEmojiId", QString::number(first)}};
    }
    return out;
}

// The key is not checked against the tabs; one that matches no pack makes content() show the
// standard emoji.
void ReactionPickerModel::selectTab(const QString &key)
{
    if (key == m_selectedTab)
        return;
    m_selectedTab = key;
    emit changed();
}

// Null means the standard emoji: for the standard tab, a user without premium, a key that is not a
// number, or a pack that is gone. The pointer leads into m_packs and must not be kept once that
// list is replaced.
const ReactionPickerModel::Pack *ReactionPickerModel::selectedPack() const
{
    if (m_selectedTab == kStandardTab || !m_isPremium)
        return nullptr;
    bool ok = false;
    const qint64 id = m_selectedTab.toLongLong(&ok);
    if (!ok)
        return nullptr;
    for (const Pack &pack : m_packs) {
        if (pack.id == id)
            return &pack;
    }
    return nullptr;
}

QVariantList ReactionPickerModel::content() const
{
    QVariantList out;
    if (const Pack *pack = selectedPack()) {
        for (const qint64 id : pack->emojiIds) {
            if (id != 0)
                out << QVariantMap{{"emoji", QString()}, {"customEmojiId", QString::number(id)}};
        }
        // A selected pack that yields no cells gives an empty grid and does not fall back to the
        // standard emoji.
        return out;
    }
    for (const QString &emoji : standardReactionEmoji())
        out << QVariantMap{{"emoji", emoji}, {"customEmojiId", QStringLiteral("0")}};
    return out;
}

void ReactionPickerModel::reset()
{
    // Skips the signal when the bar is already in its opening state; the packs are left alone
    // either way.
    if (!m_expanded && m_selectedTab == kStandardTab)
        return;
    m_expanded = false;
    m_selectedTab = kStandardTab;
    emit changed();
}

void ReactionPickerModel::expand()
{
    // Loading is asked for before readStore, which copies whatever the store holds at that moment.
    if (!m_ownSource)
        CustomEmojiPackStore::shared().loadIfNeeded();
    readStore();
    m_expanded = true;
    // Emitted even when already expanded, since the packs or the premium flag may have just
    // changed.
    emit changed();
}

void ReactionPickerModel::collapse()
{
    if (!m_expanded)
        return;
    // The selected tab is kept, so expanding again returns to it unless reset() ran in between.
    m_expanded = false;
    emit changed();
}
