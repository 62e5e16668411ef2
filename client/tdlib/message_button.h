#pragma once

#include <QList>
#include <QString>
#include <optional>

// One button of an inline keyboard or a reply keyboard.
struct MessageButton {
    // Trimmed, never empty.
    QString text;
    // "@type" of the button type; empty when absent.
    QString type;
    std::optional<QString> url;
    // Callback data.
    std::optional<QString> data;
    std::optional<qint64> userId;
    std::optional<QString> copyText;
    // Switch-inline query.
    std::optional<QString> query;
    // Belongs to a reply keyboard rather than an inline keyboard.
    bool isKeyboardButton = false;

    bool isCallback() const
    {
        return type == u"inlineKeyboardButtonTypeCallback" || type == u"inlineKeyboardButtonTypeCallbackWithPassword"
            || type == u"inlineKeyboardButtonTypeCallbackGame" || type == u"inlineKeyboardButtonTypeBuy";
    }
    bool isWebApp() const { return type == u"inlineKeyboardButtonTypeWebApp" || type == u"keyboardButtonTypeWebApp"; }

    bool operator==(const MessageButton &) const = default;
};

using MessageButtonRows = QList<QList<MessageButton>>;

// The reply keyboard a message shows.
struct ReplyKeyboardMarkup {
    // Never empty.
    MessageButtonRows rows;
    bool oneTime = false;

    bool operator==(const ReplyKeyboardMarkup &) const = default;
};
