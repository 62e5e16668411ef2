#pragma once

#include "app/td_client_providers.h"
#include "auth/api_credentials_config.h"
#include "platform/app_errors.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A TdClient over the scripted TDLib, on a temporary data directory.
class TdClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ApiCredentialsConfig::save(*prefs, {true, 12345, QStringLiteral("0123456789abcdef0123456789abcdef")});
    }

    TdClient &make()
    {
        client = std::make_unique<TdClient>(TdClientProviders::options(prefs, dir.path()));
        return *client;
    }

    TdClient &started()
    {
        make();
        awaitTask(client->start());
        return *client;
    }

    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }

    void writeFile(const QString &relative, const QByteArray &bytes = "binlog") const;

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
};

inline void TdClientTest::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
