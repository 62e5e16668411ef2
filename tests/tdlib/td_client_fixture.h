/*
 * Fixture for TdClient tests. A test sets credentials, savedProxy or files first if the client
 * must see them at startup, then calls make for an idle client or started for a running one.
 */
#pragma once

#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A TdClient over the scripted TDLib, on a temporary data directory. Its providers read
// credentials and savedProxy each time the client asks.
class TdClientTest : public testing::Test {
protected:
    // The providers capture this and read the members when called, so a test can change savedProxy
    // after the client exists.
    TdClient::Options options()
    {
        TdClient::Providers providers;
        providers.credentials = [this] { return credentials; };
        providers.savedProxy = [this] { return ready(savedProxy); };
        return TdClient::Options{prefs, dir.path(), std::move(providers)};
    }

    // Replaces any earlier client, so references returned before are no longer valid.
    TdClient &make()
    {
        client = std::make_unique<TdClient>(options());
        return *client;
    }

    TdClient &started()
    {
        make();
        awaitTask(client->start());
        return *client;
    }

    // Takes the setting by value, so the coroutine holds its own copy.
    static QCoro::Task<TdProxySetting> ready(TdProxySetting setting) { co_return setting; }

    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }

    void writeFile(const QString &relative, const QByteArray &bytes = "binlog") const;

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    TdApiCredentials credentials{12345, QStringLiteral("0123456789abcdef0123456789abcdef")};
    TdProxySetting savedProxy;
    // Declared last and so destroyed first, while the members its providers read still exist.
    std::unique_ptr<TdClient> client;
};

inline void TdClientTest::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
