// The members page and the add-members page offscreen over the scripted world: the rows,
// their tags, removal from a secondary click, ticking contacts and Done, and screenshots in
// both themes at two window sizes.
#include "chat_info_fixture.h"

#include "chat/info/add_members_view_model.h"
#include "chat/info/chat_members_view_model.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "support/quick_view.h"
#include "tdlib/account_session.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

namespace {

const QString kShots = QStringLiteral("chat/info");

// A missing item gives an empty string, so the text comparison fails with a readable message where
// a null pointer would crash the test.
QString textOf(const QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

} // namespace

// Adds a theme, display settings and an offscreen QML view to the scripted client of ChatInfoTest.
// The pages create their own view models, and the tests fetch them through the page's "model"
// property to set prompts or wait for their state.
class ChatMembersScreenTest : public ChatInfoTest {
protected:
    void SetUp() override
    {
        // Must run first: the lines below use the prefs and the client that the base fixture sets
        // up.
        ChatInfoTest::SetUp();
        // Written before the theme controller is built on the same prefs, so that it starts out
        // light.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        // Must be done before a page is shown, because the models a page creates get their client
        // through the engine. The client is passed as a plain pointer, so it has to outlive the
        // view.
        ClientContext::install(*view->engine(), client.get());
    }

    void TearDown() override
    {
        // The view goes first, since its pages and models still use the client, which belongs to
        // the base fixture. The display settings and the theme go last, once nothing draws with
        // them.
        view.reset();
        ChatInfoTest::TearDown();
        display.reset();
        theme.reset();
    }

    // Builds a small QML document with the page as its root, of the form ChatMembersView { chatId:
    // 123 }, and returns that root. A second call shows a new page, so pointers to the former
    // page's model must be fetched again.
    QQuickItem *showPage(const char *type, qint64 chatId, QSize size = {800, 600})
    {
        return view->showQml(QByteArray("import QtQuick\nimport Vesk.Chat.Info\n") + type
                                 + " { chatId: " + QByteArray::number(chatId) + " }",
                             {}, size);
    }

    void shots(const QString &name)
    {
        // Two sizes in two themes make four pictures, with the width added to the name, as in
        // add-members-800 and add-members-1920.
        for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
            view->resize(size);
            view->shotBoth(kShots, QStringLiteral("%1-%2").arg(name).arg(size.width()), *theme);
        }
        // Back to the size the pages are shown at, so that clicks after the pictures meet the same
        // layout as before.
        view->resize({800, 600});
    }

    // The role tag's text in the row of the member.
    QString tagOf(const QString &name) const
    {
        // A missing row and a missing label both give an empty text, so tagOf can be polled while
        // the rows are still being built.
        QQuickItem *row = rowNamed("chatMembersRow", name);
        return row ? textOf(quicktest::findIn(row, QStringLiteral("roleLabel"))) : QString();
    }

    // The shown row whose name is the text.
    QQuickItem *rowNamed(const char *rowName, const QString &name) const
    {
        // Looks through the items present in the view and compares the full name. The result is
        // null when no row matches.
        for (QQuickItem *row : view->findAll(rowName))
            if (row->property("name").toString() == name)
                return row;
        return nullptr;
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
};

// Goes from tags to removal to a second page. The member list is a canned reply, while the right
// to remove comes from the group's own record, so the two are set up separately.
TEST_F(ChatMembersScreenTest, RowsShowTheirTagsAndASecondaryClickRemoves)
{
    display->setShowMemberTags(true);
    // One member for each kind of tag: an owner without a tag of his own, an administrator with
    // one, and a plain member.
    QJsonArray list{
        QJsonObject{{"@type", "chatMember"},
                    {"member_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", world::kMe}}},
                    {"status",
                     QJsonObject{{"@type", "chatMemberStatusCreator"}, {"is_anonymous", false}, {"is_member", true}}}},
        QJsonObject{{"@type", "chatMember"},
                    {"member_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", world::kDana}}},
                    {"tag", "Trail boss"},
                    {"status", QJsonObject{{"@type", "chatMemberStatusAdministrator"}}}},
        QJsonObject{{"@type", "chatMember"},
                    {"member_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", world::kIvy}}},
                    {"status", QJsonObject{{"@type", "chatMemberStatusMember"}}}},
    };
    // The total is far above the three rows on purpose: the header has to show 1520, the group's
    // count, and not the number of rows loaded.
    fake.answer("getSupergroupMembers",
                QJsonObject{{"@type", "chatMembers"}, {"total_count", 1520}, {"members", list}});
    QQuickItem *page = showPage("ChatMembersView", world::kRustChat);
    ASSERT_TRUE(page);
    auto *model = qvariant_cast<ChatMembersViewModel *>(page->property("model"));
    ASSERT_TRUE(model);
    // Puts the recording prompts in place before the click further down can raise a question.
    model->setPrompts(&prompts);
    ASSERT_TRUE(waitUntil([&] { return view->findAll("chatMembersRow").size() == 3; }));
    // The user owns the group here.
    QJsonObject group = AccountSession::of(*client).supergroups().find(world::kRustSupergroupId)->object;
    group.insert("status",
                 QJsonObject{{"@type", "chatMemberStatusCreator"}, {"is_anonymous", false}, {"is_member", true}});
    // The owner's entry in the member list is there for the tag. The wait for canRemove follows
    // this update to the group, and the secondary click needs that right.
    push({{"@type", "updateSupergroup"}, {"supergroup", group}});
    ASSERT_TRUE(waitUntil([&] { return model->canRemove(); }));
    EXPECT_EQ(textOf(view->find("headerTitle", true)),
              AppStrings::t("chatMembersTitleWithCount", {{"value1", "1520"}}));
    EXPECT_EQ(tagOf("Alex Morgan"), AppStrings::t("commonUiGroupOwner"));
    EXPECT_EQ(tagOf("Dana Cole"), "Trail boss");
    EXPECT_EQ(tagOf("Ivy Chen"), AppStrings::t("groupManagementMembers"));
    shots(QStringLiteral("chat-members-supergroup"));

    // Without member tags the role's own text shows.
    display->setShowMemberTags(false);
    // The same row changes from "Trail boss" to the administrator text while the page stays open,
    // without a new read of the list.
    ASSERT_TRUE(waitUntil([&] { return tagOf("Dana Cole") == AppStrings::t("groupManagementLogAdmin"); }));

    // A secondary click asks, then bans.
    fake.answer("setChatMemberStatus", QJsonObject{{"@type", "ok"}});
    QQuickItem *ivy = rowNamed("chatMembersRow", "Ivy Chen");
    ASSERT_TRUE(ivy);
    view->click(ivy, Qt::RightButton);
    // The canned list still holds three members and a total of 1520, so two rows here and 1519 in
    // the header come from the model taking the member out itself.
    ASSERT_TRUE(waitUntil([&] { return view->findAll("chatMembersRow").size() == 2; }));
    EXPECT_EQ(prompts.questions, QStringList{"chatMembersRemoveMemberTitle"});
    EXPECT_EQ(at(sent("setChatMemberStatus").last().request, {"member_id", "user_id"}).toInteger(), world::kIvy);
    EXPECT_EQ(textOf(view->find("headerTitle", true)),
              AppStrings::t("chatMembersTitleWithCount", {{"value1", "1519"}}));

    // A basic group, with its search.
    page = showPage("ChatMembersView", world::kHikersChat);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return view->findAll("chatMembersRow").size() == 5; }));
    shots(QStringLiteral("chat-members-basic-group"));
    // The page was replaced, so the model has to be fetched again: the earlier pointer belongs to
    // the former page.
    model = qvariant_cast<ChatMembersViewModel *>(page->property("model"));
    // A lower-case query must still find the capitalised name, which leaves one of the five rows.
    model->setQuery("dana");
    ASSERT_TRUE(waitUntil([&] { return view->findAll("chatMembersRow").size() == 1; }));
}

// Drives the page by clicks alone and reads the model just to confirm the ticks. Done is clicked
// twice, with no one ticked and then with three.
TEST_F(ChatMembersScreenTest, TappingRowsTicksThemAndDoneAddsThem)
{
    QQuickItem *page = showPage("AddMembersView", world::kDesignChat);
    ASSERT_TRUE(page);
    auto *model = qvariant_cast<AddMembersViewModel *>(page->property("model"));
    ASSERT_TRUE(model);
    model->setPrompts(&prompts);
    ASSERT_TRUE(waitUntil([&] { return view->findAll("contactPickerRow").size() == 11; }));
    EXPECT_EQ(textOf(view->find("contactPickerTitle", true)), AppStrings::t("addMembersInviteMembersTitle"));
    EXPECT_EQ(textOf(view->find("contactPickerDoneLabel", true)), AppStrings::t("addMembersDone"));
    // Done does nothing before a tick.
    view->click(view->find("contactPickerDone", true));
    settle();
    EXPECT_TRUE(sent("addChatMembers").isEmpty());

    // Ticked in an order that differs from the one expected in the request, so the check at the
    // end also shows that the ids do not follow the clicks.
    for (const char *name : {"Dana Cole", "Gus Ortiz", "Eli Brooks"})
        view->click(rowNamed("contactPickerRow", QString::fromUtf8(name)));
    EXPECT_EQ(model->picker()->selectedCount(), 3);
    EXPECT_EQ(textOf(view->find("contactPickerDoneLabel", true)),
              AppStrings::t("addMembersDoneWithCount", {{"value1", "3"}}));
    shots(QStringLiteral("add-members"));

    // Set up before the click, so that a signal sent during it is counted.
    QSignalSpy closed(model, &AddMembersViewModel::closeRequested);
    view->click(view->find("contactPickerDone", true));
    ASSERT_TRUE(waitUntil([&] { return closed.count() == 1; }));
    // Dana, Eli, Gus, although Gus was ticked before Eli.
    EXPECT_EQ(sent("addChatMembers").last().request.value("user_ids").toArray(),
              (QJsonArray{world::kDana, world::kEli, world::kGus}));
}
