#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One category of the built-in emoji catalogue.
struct EmojiCategory {
    // String-table key of the title.
    QString titleKey;
    // Single code points, some followed by the emoji presentation selector; display order.
    QStringList emojis;
};

// The built-in catalogue: 8 categories, 638 emoji, none listed twice.
const QList<EmojiCategory> &emojiCategories();
