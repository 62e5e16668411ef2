#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The places a link leads to that other components own: the conversation, the chat
// picker, search, the sticker-set screen, the proxy screens and the mini-app launcher.
// The shell installs its own; until a place exists, this default answers "not handled"
// and the link handler shows that the link cannot be opened yet.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;

    // Whether the pages can still be pushed (the navigator is in the view tree).
    virtual bool isMounted() const { return true; }

    // Each returns false when that place does not exist here.
    virtual bool openChat(qint64 chatId, const QString &title, std::optional<qint64> focusMessageId);
    virtual bool openSearch();
    virtual bool openStickerSet(qint64 setId);
    // Back to the first page.
    virtual bool popToRoot();

    // The chat picker with the title key; the picked chat, or nothing when dismissed.
    struct ChatPick {
        bool supported = false;
        std::optional<qint64> chatId;
    };
    virtual QCoro::Task<ChatPick> pickChat(QString titleKey);

    // Pushes the proxy screen, or its add form, and completes when it is closed; false when
    // there is no such screen.
    virtual QCoro::Task<bool> openProxySettings(bool addForm);

    // The mini-app launcher; false when there is none.
    virtual QCoro::Task<bool> openMiniAppFromWebAppLink(QString botUsername, QString startParameter, QString shortName);
    virtual QCoro::Task<bool> openMiniAppFromMainWebAppLink(QString botUsername, QString startParameter);
};
