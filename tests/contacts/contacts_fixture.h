/*
 * Gives the contacts tests a scripted world, a ContactsViewModel on the fixture's client and a
 * fatal model tester on each of its four lists. A test calls makeContacts, or loadContacts to run
 * the loading to its end as well; both return a reference to the model, which the fixture owns.
 * Subclasses vary the world by overriding world or extraContacts.
 */
#pragma once

#include "chat/conversation/conversation_fixture.h"
#include "contacts/contacts_view_model.h"
#include "contacts_world.h"

#include <QAbstractItemModelTester>
#include <memory>
#include <vector>

// The contacts world (the standard one with more contacts), a client over it and the
// models under test, each list watched by QAbstractItemModelTester.
class ContactsTest : public ConversationTest {
protected:
    QJsonObject world() override { return contactsWorld(extraContacts()); }
    virtual int extraContacts() const { return 30; }

    void TearDown() override
    {
        // The testers go before the model whose lists they watch, and the model before the base
        // teardown, because it was built on client.
        testers.clear();
        contacts.reset();
        ConversationTest::TearDown();
    }

    void watch(QAbstractItemModel *model)
    {
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    ContactsViewModel &makeContacts()
    {
        // Testers of an earlier model go first, since the assignment below destroys that model and
        // its lists.
        testers.clear();
        contacts = std::make_unique<ContactsViewModel>(client.get());
        for (PersonRows *rows : {contacts->contacts(), contacts->bots(), contacts->groups(), contacts->channels()})
            watch(rows);
        return *contacts;
    }

    // Made, appeared, and loaded to the end.
    ContactsViewModel &loadContacts()
    {
        ContactsViewModel &m = makeContacts();
        m.appear();
        // Contacts, chat prefetch and filing are awaited together. A timeout is a non-fatal
        // failure, and the model is still returned.
        EXPECT_TRUE(waitUntil([&] { return !m.loadingContacts() && m.chatsPrefetched() && !m.filingPending(); }));
        settle();
        return m;
    }

    static QStringList names(const PersonRows *rows)
    {
        QStringList out;
        for (const PersonRow &r : rows->rows())
            out << r.name;
        return out;
    }

    std::unique_ptr<ContactsViewModel> contacts;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};
