#pragma once

#include "chat/composer/composer_attachments.h"
#include "chat/conversation/chat_view_model.h"
#include "chat/media/audio_search_model.h"

#include <QObject>
#include <QQmlEngine>

// Joins the music player and the audio search to the signed-in views: starts the player on
// the account's client and store, and gives a conversation's audio search its send and
// local-file actions.
class MusicShellBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    // Hands the app's music player its preferences and the client of this engine (once).
    Q_INVOKABLE void start();
    // The search sends into the chat and offers the composer's local audio pick.
    Q_INVOKABLE void connectSearch(AudioSearchModel *search, ChatViewModel *chat, ComposerAttachments *attachments);
};
