// Session import from the backup screen against the real TDLib library, offline.
#include "backup_ui_fixture.h"

#include "auth/account_backup_service.h"
#include "auth/account_backup_view_model.h"
#include "platform/preferences.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/binlog_builder.h"
#include "tdlib/td_client.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kApiId = 12345;
constexpr qint64 kUserId = 123456789;

} // namespace

// A pasted session string is imported into a new slot and the real client signs in with it;
// offline the account cannot be confirmed ("getMe" never answers), so the import ends with
// that time-out, the new slot is gone again and the slot that was active stays.
TEST(BackupRealImport, PastedSessionSignsInUntilTheOfflineCheck)
{
    QTemporaryDir dir;
    auto prefs = std::make_shared<MemoryPreferences>();
    TdClient client(scriptedClientOptions(prefs, dir.path()));
    QStringList states;
    client.updates().subscribe(&client, {"updateAuthorizationState"}, [&](const QJsonObject &update) {
        states << update.value("authorization_state").toObject().value("@type").toString();
    });
    client.start();
    ASSERT_TRUE(waitUntil([&] { return states.contains("authorizationStateWaitPhoneNumber"); }, 30000));

    AccountBackupService service(&client, prefs);
    FakePrompts prompts;
    AccountBackupViewModel model;
    model.setService(&service);
    model.setPrompts(&prompts);
    const QString session
        = QString::fromLatin1(binlog_test::sessionString(2, kApiId, binlog_test::madeUpKey(), kUserId));
    model.setSheetRunner([session]() -> QCoro::Task<std::optional<QString>> { co_return QString(session); });

    model.loadSession();
    EXPECT_TRUE(model.busy());
    // The imported slot's client reaches ready with the session's user.
    ASSERT_TRUE(waitUntil([&] { return client.configuredSlots().size() == 2; }, 10000));
    const int imported = client.configuredSlots().last();
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }, 60000));
    ASSERT_EQ(prompts.toasts.size(), 1);
    EXPECT_TRUE(prompts.toasts[0].contains("getMe")) << prompts.toasts[0].toStdString();
    EXPECT_EQ(client.configuredSlots(), QList<int>{0});
    EXPECT_EQ(client.activeSlot(), 0);
    EXPECT_FALSE(QDir(dir.path() + QString("/tdlib/account-%1").arg(imported)).exists());
    EXPECT_TRUE(client.shutdown());
}
