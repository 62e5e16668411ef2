// Chat folder membership: the folder definitions written back, and the page's rows over the
// scripted world with their switches, refusals and a new folder.
#include "chat_info_fixture.h"

#include "chat/info/folder_membership_view_model.h"
#include "l10n/app_strings.h"

namespace {

using VM = FolderMembershipViewModel;

// Each value is appended as a qint64, the same way chat ids are written, so whole arrays can be
// compared directly.
QJsonArray ids(std::initializer_list<qint64> list)
{
    QJsonArray a;
    for (qint64 id : list)
        a.append(id);
    return a;
}

// Builds the nested form of a folder's name, where the text lies at name, text, text. The tests
// below read it back by that path.
QJsonObject named(const QString &text)
{
    return QJsonObject{{"@type", "chatFolderName"},
                       {"text", QJsonObject{{"@type", "formattedText"}, {"text", text}, {"entities", QJsonArray()}}},
                       {"animate_custom_emoji", false}};
}

} // namespace

// Runs without a client, since withMembership() and newFolder() are static and only turn one
// definition into another.
TEST(FolderMembershipPayload, TheChatsEntriesChangeAndEverythingElseTravelsAsRead)
{
    const qint64 chat = 50;
    // The chat starts out pinned but not in the included list. Included and excluded ids are given
    // unsorted and come back sorted, while the pinned ones keep their order, because that order is
    // what the user sees. `@extra` belongs to the answer it came with and must not be sent back.
    QJsonObject folder{{"@type", "chatFolder"},
                       {"@extra", "7"},
                       {"name", named("Work")},
                       {"icon", QJsonObject{{"@type", "chatFolderIcon"}, {"name", "Work"}}},
                       {"color_id", 3},
                       {"include_groups", true},
                       {"pinned_chat_ids", ids({9, chat, 4})},
                       {"included_chat_ids", ids({30, 10, 20})},
                       {"excluded_chat_ids", ids({70, 60})}};
    const struct {
        const char *name;
        bool include;
        bool byRules;
        QJsonArray pinned, included, excluded;
    } cases[] = {
        // Held by the rules: switched off it is excluded, the included list unchanged.
        {"off by rules", false, true, ids({9, 4}), ids({10, 20, 30}), ids({50, 60, 70})},
        // Listed: switched off it leaves the lists and is not excluded.
        {"off listed", false, false, ids({9, 4}), ids({10, 20, 30}), ids({60, 70})},
        {"on", true, false, ids({9, 50, 4}), ids({10, 20, 30, 50}), ids({60, 70})},
    };
    for (const auto &c : cases) {
        // Several checks share each case, and the trace adds the case's name to whichever one
        // fails.
        SCOPED_TRACE(c.name);
        // With chat 50, "off by rules" turns pinned 9, 50, 4 into 9, 4 and excluded 70, 60 into
        // 50, 60, 70. "on" leaves the chat pinned in its place and adds it to included, giving 10,
        // 20, 30, 50.
        const QJsonObject out = VM::withMembership(folder, chat, c.include, c.byRules);
        EXPECT_EQ(out.value("pinned_chat_ids").toArray(), c.pinned);
        EXPECT_EQ(out.value("included_chat_ids").toArray(), c.included);
        EXPECT_EQ(out.value("excluded_chat_ids").toArray(), c.excluded);
        EXPECT_EQ(out.value("name"), folder.value("name"));
        EXPECT_EQ(out.value("color_id").toInt(), 3);
        EXPECT_EQ(out.value("icon"), folder.value("icon"));
        EXPECT_TRUE(out.value("include_groups").toBool());
        EXPECT_FALSE(out.value("exclude_muted").toBool());
        EXPECT_FALSE(out.contains("@extra"));
    }
    // Back on after being excluded: it leaves the excluded list.
    const QJsonObject excluded = VM::withMembership(folder, chat, false, true);
    // The input here is the output of switching off, with 50 among the excluded. Left there, the
    // chat would be listed as included and excluded at once.
    EXPECT_EQ(VM::withMembership(excluded, chat, true, true).value("excluded_chat_ids").toArray(), ids({60, 70}));

    // An older definition's plain title travels as the name TDLib reads.
    const QJsonObject old = VM::withMembership(QJsonObject{{"title", "Old"}}, chat, true, false);
    EXPECT_FALSE(old.contains("title"));
    EXPECT_EQ(at(old, {"name", "text", "text"}).toString(), "Old");

    const QJsonObject fresh = VM::newFolder("Trips", chat);
    // A new folder holds this one chat by its id and sets no rule such as `include_channels`, so
    // no other chat comes in with it.
    EXPECT_EQ(fresh.value("included_chat_ids").toArray(), ids({chat}));
    EXPECT_EQ(at(fresh, {"name", "text", "text"}).toString(), "Trips");
    EXPECT_TRUE(fresh.value("excluded_chat_ids").toArray().isEmpty());
    EXPECT_FALSE(fresh.value("include_channels").toBool());
}

// The folder's own definition is asked first and the short info only when that gives no name. A
// title may be plain text or an object with a `text`. An empty name counts as none, so the last
// case falls through to the numbered label for folder 9.
TEST(FolderMembershipPayload, TitlesComeFromTheFirstNameFound)
{
    const struct {
        const char *name;
        QJsonObject folder, info;
        QString title;
    } cases[] = {
        {"folder title", {{"title", "A"}, {"name", named("B")}}, {}, "A"},
        {"folder title object", {{"title", QJsonObject{{"text", "A2"}}}}, {}, "A2"},
        {"folder name", {{"name", named("B")}}, {{"name", named("C")}}, "B"},
        {"info name", {}, {{"name", named("C")}}, "C"},
        {"info title object", {}, {{"title", QJsonObject{{"text", "D"}}}}, "D"},
        {"info title", {}, {{"title", "E"}}, "E"},
        {"info plain name", {}, {{"name", "F"}}, "F"},
        {"none", {{"name", named("")}}, {}, AppStrings::t("chatInfoFolderName", {{"value1", "9"}})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VM::folderTitle(c.folder, c.info, 9), c.title) << c.name;
}

class FolderMembershipTest : public ChatInfoTest {
protected:
    // Called once per test. A second call would delete the old list while its tester is still
    // attached, so a test that wants a fresh read calls load() on the same view model.
    VM &loadFolders(qint64 chatId)
    {
        folders = std::make_unique<VM>(client.get(), chatId);
        folders->setPrompts(&prompts);
        tester = std::make_unique<QAbstractItemModelTester>(folders->folders(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        folders->load();
        EXPECT_TRUE(waitUntil([&] { return !folders->loading(); }));
        return *folders;
    }
    // The row is looked up anew on each call, so the checks see its present state and hold no
    // reference across a change. The static empty row gives a missing folder something valid to
    // return once the failure is recorded.
    const ChatFolderRow &row(int id) const
    {
        const ChatFolderRow *r = folders->folders()->find(id);
        EXPECT_TRUE(r);
        static const ChatFolderRow none;
        return r ? *r : none;
    }
    // Tester, then view model, then base: each depends on the one after it.
    void TearDown() override
    {
        tester.reset();
        folders.reset();
        ChatInfoTest::TearDown();
    }
    std::unique_ptr<VM> folders;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(FolderMembershipTest, RowsShowTheFoldersThatHoldTheChatAndSwitchesWriteThem)
{
    VM &m = loadFolders(world::kRustChat);
    ASSERT_EQ(m.folders()->rowCount(), 2);
    EXPECT_TRUE(m.error().isEmpty());
    EXPECT_EQ(row(world::kWorkFolder).title, "Work");
    EXPECT_TRUE(row(world::kWorkFolder).included);
    // Included because the folder lists the chat, not because of a rule. That difference decides
    // later whether switching off also has to exclude the chat.
    EXPECT_FALSE(row(world::kWorkFolder).includedByRules);
    EXPECT_FALSE(row(world::kFriendsFolder).included);
    EXPECT_TRUE(row(world::kFriendsFolder).editable);
    EXPECT_FALSE(m.showsRuleNote());

    int refuse = 0;
    fake.respond("editChatFolder", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // The counter drops on every request. From 0 the first write passes and leaves -1, and
        // setting it to 1 refuses exactly the next one.
        if (refuse-- > 0)
            return tdError(400, "CHATLISTS_TOO_MUCH");
        return QJsonObject{{"@type", "chatFolderInfo"}, {"id", r.value("chat_folder_id")}, {"name", named("x")}};
    });
    m.toggle(world::kFriendsFolder, true);
    // The switch moves at once and the row is marked busy while the request is still under way, so
    // both can be checked without waiting.
    EXPECT_TRUE(row(world::kFriendsFolder).busy);
    EXPECT_TRUE(row(world::kFriendsFolder).included);
    // A second tap while it is written does nothing.
    m.toggle(world::kFriendsFolder, false);
    ASSERT_TRUE(waitUntil([&] { return !row(world::kFriendsFolder).busy; }));
    // One request for two taps, and the row stays on: the second tap was neither sent nor kept for
    // later.
    ASSERT_EQ(sent("editChatFolder").size(), 1);
    const QJsonObject written = sent("editChatFolder").last().request;
    EXPECT_EQ(written.value("chat_folder_id").toInt(), world::kFriendsFolder);
    EXPECT_TRUE(at(written, {"folder", "included_chat_ids"}).toArray().contains(QJsonValue(world::kRustChat)));
    EXPECT_EQ(at(written, {"folder", "name", "text", "text"}).toString(), "Friends");
    EXPECT_TRUE(row(world::kFriendsFolder).included);

    // Refused: back as it was, quietly.
    refuse = 1;
    m.toggle(world::kWorkFolder, false);
    // Shown as off before the answer is in. The refusal then has to restore the old state.
    EXPECT_FALSE(row(world::kWorkFolder).included);
    ASSERT_TRUE(waitUntil([&] { return !row(world::kWorkFolder).busy; }));
    EXPECT_TRUE(row(world::kWorkFolder).included);
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

// Two failures of different weight: an unreadable folder costs one row its switch, while an
// unreadable chat leaves the page with an error.
TEST_F(FolderMembershipTest, AFolderThatCannotBeReadIsShownDisabledAndAFailedChatReadIsAnError)
{
    fake.answer("getChatFolder", tdError(400, "Chat folder not found"));
    VM &m = loadFolders(world::kRustChat);
    ASSERT_EQ(m.folders()->rowCount(), 2);
    EXPECT_FALSE(row(world::kWorkFolder).editable);
    // Held by the folder as its position says, though its definition is unknown.
    EXPECT_TRUE(row(world::kWorkFolder).included);
    EXPECT_TRUE(m.showsRuleNote());
    // Without the definition there is nothing to change and write back, so the tap must not send
    // anything.
    m.toggle(world::kWorkFolder, false);
    settle();
    EXPECT_TRUE(sent("editChatFolder").isEmpty());

    fake.answer("getChat", tdError(400, "Chat not found"));
    // Loads the same page a second time, now with the chat itself failing, which shows that a
    // reload can end in an error after a first good read.
    m.load();
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }));
    EXPECT_EQ(m.error(), AppStrings::t("chatInfoLoadFoldersFailed"));
}

TEST_F(FolderMembershipTest, ANewFolderHoldsTheChatAndShowsSwitchedOn)
{
    VM &m = loadFolders(world::kGusChat);
    const int newId = 7;
    // Keeps the definition sent by the page, so that reading the new folder afterwards returns
    // what was really written and not a ready-made answer.
    QJsonObject created;
    fake.respond("createChatFolder", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        created = r.value("folder").toObject();
        created.insert("@type", "chatFolder");
        return QJsonObject{{"@type", "chatFolderInfo"}, {"id", newId}, {"name", created.value("name")}};
    });
    // Only the new folder can be read here. The others fail, which must not stop the new one from
    // appearing.
    fake.respond("getChatFolder", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (r.value("chat_folder_id").toInt() == newId)
            return created;
        return tdError(400, "Chat folder not found");
    });
    // Blank or too long: nothing is made.
    m.createFolder("   ");
    m.createFolder("A name of far too many letters");
    settle();
    EXPECT_TRUE(sent("createChatFolder").isEmpty());
    // The single toast belongs to the long name, 30 characters against a limit of 12. The blank
    // one is dropped without a word.
    EXPECT_EQ(prompts.toasts, QStringList{AppStrings::t("groupManagementTextTooLong", {{"value1", "12"}})});

    m.createFolder(" Trips ");
    ASSERT_TRUE(waitUntil([&] { return m.folders()->find(newId) != nullptr; }));
    // The row can appear before the page has finished loading, so both are awaited before it is
    // checked.
    ASSERT_TRUE(waitUntil([&] { return !m.loading(); }));
    EXPECT_EQ(row(newId).title, "Trips");
    EXPECT_TRUE(row(newId).included);
    EXPECT_EQ(at(sent("createChatFolder").last().request, {"folder", "included_chat_ids"}).toArray(),
              ids({world::kGusChat}));

    fake.answer("createChatFolder", tdError(400, "CHATLISTS_TOO_MUCH"));
    m.createFolder("More");
    // The second toast is the failure: the first, about the long name, is still in the list. The
    // page must also leave its loading state after it.
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts.size() == 2; }));
    EXPECT_EQ(prompts.toasts.last(), "chatInfoCreateFolderFailed");
    EXPECT_FALSE(m.loading());
}
