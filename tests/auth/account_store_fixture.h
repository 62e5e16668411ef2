/*
 * Builds an account store over a client with faked replies, so a test can describe its accounts as
 * slot numbers with users. The slots and the active one go into the preferences first, then the
 * replies are registered, and only then are the client, the store and the model tester created.
 * Replies look users up in m_users when a request comes in, so a test that edits the map later
 * changes the answers from then on.
 */
#pragma once

#include "auth/account_store.h"
#include "auth_test_fixture.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QHash>
#include <memory>

// A TDLib user object with a name and a phone.
inline QJsonObject user(qint64 id, const QString &first, const QString &phone = {})
{
    return {{"@type", "user"}, {"id", id}, {"first_name", first}, {"last_name", ""}, {"phone_number", phone}};
}

// The account store over a client whose slots each answer "getMe" with their own user.
class AccountStoreTest : public AuthTest {
protected:
    // Starts the client over these slotList (each but 0 with a database), with users by slot.
    void startWith(const QList<int> &slotList, int active, QHash<int, QJsonObject> usersBySlot)
    {
        QStringList texts;
        for (int slot : slotList) {
            texts << QString::number(slot);
            writeFile(slot == 0 ? "tdlib/td.binlog" : QString("tdlib/account-%1/td.binlog").arg(slot));
        }
        prefs->setStringList("sintrel.accountSlots", texts);
        prefs->setInt("sintrel.activeSlot", active);
        m_users = std::move(usersBySlot);
        // A slot without a user answers 401 here and waits for a phone number in the reply below,
        // so both replies agree on who is signed in.
        fake.respond("getMe", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            const auto it = m_users.constFind(slotOf(clientId));
            return it == m_users.cend() ? error(401, "Unauthorized") : *it;
        });
        fake.respond("getAuthorizationState", [this](int clientId, const QJsonObject &) -> std::optional<QJsonObject> {
            return QJsonObject{
                {"@type",
                 m_users.contains(slotOf(clientId)) ? "authorizationStateReady" : "authorizationStateWaitPhoneNumber"}};
        });
        startedAuth();
        store = std::make_unique<AccountStore>(prefs, client.get());
        tester = std::make_unique<QAbstractItemModelTester>(store->accountModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    int slotOf(int clientId) const
    {
        for (int slot : client->configuredSlots()) {
            if (client->clientId(slot) == clientId)
                return slot;
        }
        // No test gives slot -1 a user, so a client that is no longer configured is answered as
        // signed out.
        return -1;
    }

    QList<int> rowSlots() const
    {
        QList<int> slotList;
        for (const AccountSummary &a : store->accounts())
            slotList << a.slot;
        return slotList;
    }

    bool hasDatabase(int slot) const
    {
        return QFileInfo::exists(path(slot == 0 ? "tdlib/td.binlog" : QString("tdlib/account-%1/td.binlog").arg(slot)));
    }

    QHash<int, QJsonObject> m_users;
    std::unique_ptr<AccountStore> store;
    // Declared after the store, so it is destroyed before it.
    std::unique_ptr<QAbstractItemModelTester> tester;
};
