/*
 * Gives a test a running client whose account slots are all signed in, and a way to push unread
 * counts into one of them. startAccounts writes the session files and slot preferences, starts the
 * client, waits for the first counts and only then sets the per-account names. It must run before
 * pushUnread or any use of the client, which is null until then. A derived fixture that overrides
 * TearDown has to call this one, so that the client is shut down.
 */
#pragma once

#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "world_builder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A started client over the scripted world with as many signed-in account slots as asked;
// the accounts differ by name ("Account 0", "Account 1", ...).
class TwoAccountWorld : public testing::Test {
protected:
    void startAccounts(int count)
    {
        fakeTd().world().load(standardWorld());
        QStringList slotNames;
        for (int slot = 0; slot < count; ++slot) {
            slotNames << QString::number(slot);
            if (slot == 0)
                continue;
            // A slot other than 0 counts only with a session file.
            const QString folder = dir.path() + QStringLiteral("/tdlib/account-%1").arg(slot);
            QDir().mkpath(folder);
            QFile binlog(folder + QStringLiteral("/td.binlog"));
            binlog.open(QIODevice::WriteOnly);
            binlog.write(QByteArray(64, 'x'));
        }
        // Written before the client is built from the same preferences object; a count of 2 stores
        // the list "0", "1" with slot 0 active.
        prefs->setStringList(QStringLiteral("sintrel.accountSlots"), slotNames);
        prefs->setInt(QStringLiteral("sintrel.activeSlot"), 0);
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // The world's own start-up counts arrive first, so that later pushes win.
        ASSERT_TRUE(waitUntil([&] {
            for (int slot = 0; slot < count; ++slot) {
                // Zero is taken as "not arrived yet", so the wait ends only if the world gives
                // every slot at least one unread message.
                if (client->unreadCountsForSlot(slot).messageCount == 0)
                    return false;
            }
            return true;
        }));
        // Each account answers as the world's own user with a shifted id: slot 1 gets that id plus
        // 1 and the name "Account 1".
        fakeTd().respond("getMe", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            QJsonObject me = fakeTd().world().user(fakeTd().world().meUserId());
            int slot = 0;
            // A client id that matches no configured slot leaves slot at 0 and is answered as
            // "Account 0".
            for (int s : client->configuredSlots()) {
                if (client->clientId(s) == clientId)
                    slot = s;
            }
            me.insert("first_name", QStringLiteral("Account %1").arg(slot));
            me.insert("last_name", QString());
            me.insert("id", fakeTd().world().meUserId() + slot);
            return me;
        });
    }

    void TearDown() override
    {
        // The client is still null if the test never got as far as creating it.
        if (client)
            client->shutdown();
    }

    // Unread counts of a slot's main list, as TDLib sends them.
    void pushUnread(int slot, int chats, int messages)
    {
        const int id = *client->clientId(slot);
        const QJsonObject main{{"@type", "chatListMain"}};
        fakeTd().push(id,
                      {{"@type", "updateUnreadChatCount"},
                       {"chat_list", main},
                       {"total_count", chats},
                       {"unread_count", chats},
                       {"unread_unmuted_count", chats},
                       {"marked_as_unread_count", 0},
                       {"marked_as_unread_unmuted_count", 0}});
        // The message count goes out second, so a test that waits for it waits for the later of
        // the two updates.
        fakeTd().push(id,
                      {{"@type", "updateUnreadMessageCount"},
                       {"chat_list", main},
                       {"unread_count", messages},
                       {"unread_unmuted_count", messages}});
    }

    // Declared before the client, so the folder and the preferences outlive it on destruction.
    QTemporaryDir dir;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
};
