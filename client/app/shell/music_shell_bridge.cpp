/*
 * Does one-time player setup and installs two coroutine callbacks on a search model, one for
 * sending a found message and one for picking local audio. Both callbacks hold weak pointers,
 * since the search model may outlive the chat or composer. A null chat or composer leaves its
 * callback uninstalled.
 */
#include "music_shell_bridge.h"

#include "chat/composer/composer_attachments.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/media/audio_search_model.h"
#include "chat/media/music_player_controller.h"
#include "components/client_context.h"
#include "platform/preferences.h"
#include <stdexcept>

#include <QPointer>

void MusicShellBridge::start()
{
    static bool started = false;
    if (started)
        return;
    TdClient *client = ClientContext::of(this);
    if (!client)
        return;
    // Set only once a client is found, so a call that comes too early leaves a later one free to
    // try again.
    started = true;
    MusicPlayerController::shared().initialize(Preferences::shared(), client);
}

void MusicShellBridge::connectSearch(AudioSearchModel *search, ChatViewModel *chat, ComposerAttachments *attachments)
{
    if (!search)
        return;
    QPointer<ChatViewModel> target(chat);
    if (chat) {
        search->setSender([target](qint64 fromChatId, ChatMessagePtr message) -> QCoro::Task<> {
            if (!target)
                throw std::runtime_error("the conversation is closed");
            QCoro::Task<> sending = target->sendAudioFromMessage(fromChatId, std::move(message));
            co_await std::move(sending);
        });
    }
    QPointer<ComposerAttachments> composer(attachments);
    if (attachments) {
        search->setLocalPick([composer]() -> QCoro::Task<> {
            if (!composer)
                co_return;
            QCoro::Task<> picking = composer->pickLocalAudio();
            co_await std::move(picking);
        });
    }
}
