/*
 * Loads a small scripted world into the fake TDLib, starts a real client on it and shuts it down
 * after each test. Tests script replies through the fake, then count the requests the client sent.
 */
#pragma once

// A signed-in account over the scripted TDLib with one bot, for the page and launcher tests.
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

inline constexpr qint64 kBot = 700001;
inline constexpr qint64 kPerson = 700002;
// Equal to the bot's user id, as TDLib numbers private chats.
inline constexpr qint64 kBotChat = 700001;

class MiniAppFixture : public testing::Test {
protected:
    void SetUp() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = "Alex";
        WorldBuilder b(me);
        b.addUser({.id = kBot, .firstName = "Shop", .username = "shopbot", .bot = true});
        b.addUser({.id = kPerson, .firstName = "Dana", .username = "dana"});
        fake.world().load(b.build());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // Waits for the first folders update, so tests begin with a client that has received its
        // startup data.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
    }
    void TearDown() override
    {
        if (client)
            client->shutdown();
    }
    int count(const QString &type) const { return fake.requestsOf(type).size(); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<Preferences> prefs = std::make_shared<MemoryPreferences>();
    // Declared last and so destroyed first, before the preferences and the directory it was
    // started with.
    std::unique_ptr<TdClient> client;
};
