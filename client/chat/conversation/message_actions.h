#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <exception>

// The actions the message menu can offer, in the menu's order, with the string-table key
// of each label.
class MessageActions {
    Q_GADGET
public:
    enum class Action {
        copy,
        selectText,
        edit,
        translate,
        reply,
        replies,
        forward,
        report,
        block,
        playMuted,
        addToPlaylist,
        multiSelect,
        pinTodo,
        unpinTodo,
        readLater,
        save,
        saveToDevice,
        saveSticker,
        viewStickerSet,
        remove,
    };
    Q_ENUM(Action)

    // Where a menu was opened: a video bubble lets it offer playMuted.
    enum class Source { normal, video };
    Q_ENUM(Source)

    static QList<Action> all();
    static QString labelKey(Action action);
    // The icon's name; pinTodo, unpinTodo and save share one.
    static QString iconName(Action action);
    // "MessageAction.<name>" ("MessageAction.delete" for remove).
    static QString textForm(Action action);
    static QString textForm(Source source);
    // The text selection sheet opens only for a message with text.
    static bool canSelectText(const QString &text) { return !text.isEmpty(); }
};

// Forwarding refused for a message that may not be forwarded or copied.
class ForwardBlockedException : public std::exception {
public:
    const char *what() const noexcept override { return "ForwardBlockedException"; }
};

// The delete-options dialog for a message of another sender: its switches and result.
struct MessageDeleteOptions {
    bool deleteMessage = true;
    bool reportSpam = false;
    bool blockSender = false;
    bool deleteAllFromSender = false;
    bool operator==(const MessageDeleteOptions &) const = default;
};
