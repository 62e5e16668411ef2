/*
 * Turns what the tested code does into lists of short strings that a test can compare in one line.
 * One class reads the request log of the fake TDLib from a remembered position onward and renders
 * the kinds it knows; the other implements the opener interface and appends an entry when an
 * action arrives. The first stores only the position and computes its list anew on request, while
 * the second keeps a growing list that tests read directly.
 */
#pragma once

#include "chat/conversation/message_menu_openers.h"
#include "support/fake_td_control.h"
#include "tdlib/td_error.h"

#include <QSet>
#include <QStringList>

// The requests of the menu, the delete dialog and the selection bar that reached the
// scripted TDLib since the last clear(), as "name:args": delete:<ids>, deleteAll:<sender>,
// report:<message id>, block:<sender>, forward:<chat>:<count>, react:<message
// id>:<emoji or custom emoji id>, unreact:<message id>:<emoji>, callback:<message id>.
class MenuJournal {
public:
    explicit MenuJournal(FakeTdControl &fake) : m_fake(fake) { clear(); }
    // Moves the start mark to the end of the log and erases nothing, so other readers of the fake
    // still see the older requests. The constructor runs this too, so requests made before the
    // journal exists are left out.
    void clear() { m_from = m_fake.requests().size(); }

    QStringList calls() const
    {
        QStringList out;
        const QList<FakeTdRequest> all = m_fake.requests();
        for (qsizetype i = m_from; i < all.size(); ++i) {
            const QJsonObject r = all.at(i).request;
            const QString type = r.value("@type").toString();
            auto num = [&](const char *key) {
                // Going through QVariant reads an id the same whether it is a JSON number or
                // decimal text; a missing key gives 0.
                return QString::number(r.value(QLatin1StringView(key)).toVariant().toLongLong());
            };
            auto sender = [](const QJsonObject &s) {
                return QString::number(s.value(s.contains("user_id") ? "user_id" : "chat_id").toVariant().toLongLong());
            };
            auto reaction = [&] {
                const QJsonObject t = r.value("reaction_type").toObject();
                // A missing key reads as an empty string, so joining the two yields whichever one
                // the reaction type carries.
                return t.value("emoji").toString() + t.value("custom_emoji_id").toString();
            };
            if (type == "deleteMessages") {
                QStringList ids;
                for (const QJsonValue &v : r.value("message_ids").toArray())
                    ids << QString::number(v.toVariant().toLongLong());
                out << "delete:" + ids.join(u',');
            } else if (type == "deleteChatMessagesBySender") {
                out << "deleteAll:" + sender(r.value("sender_id").toObject());
            } else if (type == "reportChat") {
                // Keeps the first id only; an empty list would give report:0.
                out << "report:" + QString::number(r.value("message_ids").toArray().at(0).toVariant().toLongLong());
            } else if (type == "setMessageSenderBlockList") {
                out << "block:" + sender(r.value("sender_id").toObject());
            } else if (type == "forwardMessages") {
                out << "forward:" + num("chat_id") + ":" + QString::number(r.value("message_ids").toArray().size());
            } else if (type == "addMessageReaction") {
                out << "react:" + num("message_id") + ":" + reaction();
            } else if (type == "removeMessageReaction") {
                out << "unreact:" + num("message_id") + ":" + reaction();
            } else if (type == "getCallbackQueryAnswer") {
                out << "callback:" + num("message_id");
            }
        }
        return out;
    }

private:
    FakeTdControl &m_fake;
    qsizetype m_from = 0;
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
        // The attempt is recorded before the preset answer goes back, so a refused call still
        // appears in the list.
        calls << QStringLiteral("call:%1%2").arg(userId).arg(isVideo ? ":video" : "");
        return callRefusal;
    }
    void openProfile(qint64 userId, QString name) override
    {
        calls << QStringLiteral("profile:%1:%2").arg(userId).arg(name);
    }
    void openLink(QString url) override { calls << QStringLiteral("link:") + url; }
    void openMiniApp(qint64 bot, qint64, QString title, QString url) override
    {
        // Title and url go in with a single arg call, so a %3 inside a title is not taken for the
        // place of the url.
        calls << QStringLiteral("miniapp:%1:%2:%3").arg(bot).arg(title, url);
    }
    void copyText(QString text) override { calls << QStringLiteral("copy:") + text; }
    void sendKeyboardText(QString text) override { calls << QStringLiteral("send:") + text; }
    void toast(QString text) override { calls << QStringLiteral("toast:") + text; }
    bool isMounted() const override { return mounted; }
};
