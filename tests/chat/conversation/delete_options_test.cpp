// The delete dialog's switches and the order in which they are applied.
#include "chat/conversation/message_menu_delete_options.h"
#include "conversation_fixture.h"
#include "recording_backend.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// The default sender is Ivy with id 7. A call that passes its own fields replaces the whole set,
// not single members: `incoming({.senderId = 7, ...})` has an empty sender name, and
// `incoming({.senderName = ...})` has no sender id.
ChatMessagePtr incoming(ChatMessageFields fields = {.senderName = QStringLiteral("Ivy"), .senderId = 7})
{
    return std::make_shared<ChatMessage>(1, 0, 42, false, QStringLiteral("spam"), std::move(fields));
}

} // namespace

// Two conditions decide what is offered. Report and block need an incoming message with a sender
// id. Delete all needs the right to delete as well, so Ivy's message without rights gives true and
// false, and with rights true and true.
TEST(DeleteOptions, SwitchesOfferedPerMessage)
{
    struct Case {
        const char *name;
        ChatMessagePtr message;
        bool canDeleteMessages;
        bool senderOptions, deleteAll;
        // The name shown in the dialog, with outer spaces trimmed. The title stands in for a
        // missing name, so "  Editor " becomes "Editor". A name of one space counts as missing,
        // and with no title either the text falls back to "Users".
        QString senderName;
    } cases[] = {
        {"outgoing",
         std::make_shared<ChatMessage>(1, 0, 42, true, QStringLiteral("hi"), ChatMessageFields{.senderId = 1}), true,
         false, false, "Users"},
        {"incoming without rights", incoming(), false, true, false, "Ivy"},
        {"incoming with rights", incoming(), true, true, true, "Ivy"},
        {"no sender", incoming({.senderName = QStringLiteral("Ivy")}), true, false, false, "Ivy"},
        {"title only", incoming({.senderId = 7, .senderTitle = QStringLiteral("  Editor ")}), true, true, true,
         "Editor"},
        {"no name or title", incoming({.senderName = QStringLiteral(" "), .senderId = 7}), true, true, true, "Users"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeleteOptionsModel model(c.message, c.canDeleteMessages);
        EXPECT_EQ(model.showSenderOptions(), c.senderOptions);
        EXPECT_EQ(model.canDeleteAll(), c.deleteAll);
        EXPECT_EQ(model.senderName(), c.senderName);
        // A new model holds the default options, in which only the message's own deletion is on.
        EXPECT_EQ(model.options(), DeleteOptionsModel::Options{});
        // Switches that are not offered stay off.
        model.setReportSpam(true);
        model.setDeleteAllFromSender(true);
        // The setters were called with true, so reading back the offered flag shows that a switch
        // that is not offered ignores its setter, while an offered one takes the value.
        EXPECT_EQ(model.reportSpam(), c.senderOptions);
        EXPECT_EQ(model.deleteAllFromSender(), c.deleteAll);
    }

    // Confirming needs at least one action. With the single delete off nothing is left to do, and
    // turning on block alone is enough again.
    DeleteOptionsModel model(incoming(), true);
    model.setDeleteMessage(false);
    EXPECT_FALSE(model.canConfirm());
    model.setBlockSender(true);
    EXPECT_TRUE(model.canConfirm());
}

// The switches are applied through the chat: what TDLib is asked, in order, and the toast.
TEST_F(ConversationTest, DeleteOptionsAppliedInOrder)
{
    // All cases run on this one open chat, so what an earlier case deletes stays deleted for the
    // later ones.
    ChatViewModel &chat = open(world::kHikersChat);
    fake.answer("setMessageSenderBlockList", QJsonObject{{"@type", "ok"}});
    fake.answer("deleteChatMessagesBySender", QJsonObject{{"@type", "ok"}});
    using O = DeleteOptionsModel::Options;
    struct Case {
        const char *name;
        qint64 sender;
        O options;
        // Null when nothing is refused. The comparisons below use `qstrcmp`, which accepts a null
        // pointer where `strcmp` would not.
        const char *refused; // the request TDLib refuses, if any
        QStringList calls; // %1: the message, %2: its sender
        QString toast;
        // Whether the message still has a row afterwards. It stays when no delete was asked for
        // and when a request is refused.
        bool kept;
    } cases[] = {
        {"delete only", world::kIvy, O{}, nullptr, {"delete:%1"}, "Done", false},
        {"report alone keeps the message",
         world::kIvy,
         O{.deleteMessage = false, .reportSpam = true},
         nullptr,
         {"report:%1"},
         "Done",
         true},
        {"a failure stops the rest",
         world::kIvy,
         O{.reportSpam = true, .deleteAllFromSender = true},
         "reportChat",
         {"report:%1"},
         "Could not apply action: REFUSED",
         true},
        {"delete all replaces the single delete",
         world::kKim,
         O{.deleteAllFromSender = true},
         nullptr,
         {"deleteAll:%2"},
         "Done",
         false},
        {"report and block report once",
         world::kJon,
         O{.reportSpam = true, .blockSender = true},
         nullptr,
         {"block:%2", "report:%1", "delete:%1"},
         "Done",
         false},
        // Last: the refusal stays scripted for the rest of the test.
        {"a refused delete is not done",
         world::kIvy,
         O{},
         "deleteMessages",
         {"delete:%1"},
         "Could not apply action: REFUSED",
         true},
    };
    MenuJournal journal(fake);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChatMessagePtr message;
        // There is no break, so the last matching message wins. The search is repeated for each
        // case because Ivy serves several of them and her first message is gone after "delete
        // only".
        for (const ChatMessagePtr &m : chat.visibleMessages())
            if (!m->isOutgoing && !m->isService && m->senderId == c.sender)
                message = m;
        ASSERT_TRUE(message);
        const QJsonObject refusal{{"@type", "error"}, {"code", 400}, {"message", "REFUSED"}};
        // Scripted anew for each case, so the refusal used by "a failure stops the rest" does not
        // reach the later reports.
        fake.answer("reportChat",
                    qstrcmp(c.refused, "reportChat") == 0 ? refusal : QJsonObject{{"@type", "reportChatResultOk"}});
        if (qstrcmp(c.refused, "deleteMessages") == 0)
            fake.answer("deleteMessages", refusal);
        // Leaves only this case's requests to compare.
        journal.clear();
        const QString toast = awaitTask(DeleteOptionsModel::apply(&chat, message, c.options));
        // The task's result is only the toast. Updates still under way must be handled before the
        // journal and the rows are read.
        settle();
        QStringList expected;
        // A template without a placeholder stays as it is. For Jon, "block:%2" takes his user id,
        // while "report:%1" and "delete:%1" take the id of the message found above.
        for (const QString &call : c.calls)
            expected << QString(call)
                            .replace(QLatin1String("%1"), QString::number(message->id))
                            .replace(QLatin1String("%2"), QString::number(c.sender));
        EXPECT_EQ(journal.calls(), expected);
        EXPECT_EQ(toast, c.toast);
        EXPECT_EQ(chat.messages()->rowOf(message->id) >= 0, c.kept);
    }
}
