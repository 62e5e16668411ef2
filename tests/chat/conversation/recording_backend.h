#pragma once

#include "chat/conversation/message_menu_backend.h"
#include "chat/conversation/message_menu_openers.h"
#include "tdlib/td_error.h"

#include <QSet>
#include <QStringList>

// Records the menu's requests as "name:args" and refuses the ones named in refuse.
class RecordingBackend : public MessageMenuBackend {
public:
    QStringList calls;
    QSet<QString> refuse;

    QCoro::Task<> deleteMessages(qint64, QList<qint64> ids, bool revoke) override
    {
        QStringList parts;
        for (qint64 id : ids)
            parts << QString::number(id);
        co_await record(QStringLiteral("delete:%1%2").arg(parts.join(u','), revoke ? QString() : QStringLiteral(":me")));
    }
    QCoro::Task<> deleteMessagesFromSender(qint64, std::optional<qint64> senderId) override
    {
        co_await record(QStringLiteral("deleteAll:%1").arg(senderId.value_or(0)));
    }
    QCoro::Task<> reportMessage(qint64, qint64 id) override { co_await record(QStringLiteral("report:%1").arg(id)); }
    QCoro::Task<> blockAndReportSender(qint64, qint64 id, std::optional<qint64>) override
    {
        co_await record(QStringLiteral("blockReport:%1").arg(id));
    }
    QCoro::Task<> saveToFavorites(qint64, QList<qint64> ids) override
    {
        co_await record(QStringLiteral("save:%1").arg(ids.size()));
    }
    QCoro::Task<> addReaction(qint64, qint64 id, QJsonObject type) override
    {
        co_await record(QStringLiteral("react:%1:%2").arg(id).arg(
            type.value("emoji").toString() + type.value("custom_emoji_id").toString()));
    }
    QCoro::Task<QJsonObject> answerCallbackButton(qint64, qint64 id, MessageButton) override
    {
        co_await record(QStringLiteral("callback:%1").arg(id));
        co_return callbackAnswer;
    }
    QJsonObject callbackAnswer;

private:
    QCoro::Task<> record(QString call)
    {
        calls << call;
        if (refuse.contains(call.section(u':', 0, 0)))
            throw TdError(400, QStringLiteral("REFUSED"));
        co_return;
    }
};

// Records what the openers reach.
class RecordingOpener : public MessageOpener {
public:
    QStringList calls;
    QString callRefusal;
    bool mounted = true;

    void openImages(QList<ChatMessagePtr> photos, int start) override
    {
        calls << QStringLiteral("images:%1@%2").arg(photos.size()).arg(start);
    }
    void openSticker(ChatMessagePtr m) override { calls << QStringLiteral("sticker:%1").arg(m->id); }
    void playVideo(ChatMessagePtr m, bool muted) override
    {
        calls << QStringLiteral("video:%1%2").arg(m->id).arg(muted ? ":muted" : "");
    }
    QString startCall(qint64 userId, bool isVideo) override
    {
        calls << QStringLiteral("call:%1%2").arg(userId).arg(isVideo ? ":video" : "");
        return callRefusal;
    }
    void openProfile(qint64 userId, QString name) override { calls << QStringLiteral("profile:%1:%2").arg(userId).arg(name); }
    void openLink(QString url) override { calls << QStringLiteral("link:") + url; }
    void openMiniApp(qint64 bot, qint64, QString title, QString url) override
    {
        calls << QStringLiteral("miniapp:%1:%2:%3").arg(bot).arg(title, url);
    }
    void copyText(QString text) override { calls << QStringLiteral("copy:") + text; }
    void sendKeyboardText(QString text) override { calls << QStringLiteral("send:") + text; }
    void toast(QString text) override { calls << QStringLiteral("toast:") + text; }
    bool isMounted() const override { return mounted; }
};
