// The delete dialog's switches and the order in which they are applied.
#include "chat/conversation/message_menu_delete_options.h"
#include "recording_backend.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

ChatMessagePtr incoming(ChatMessageFields fields = {.senderName = QStringLiteral("Ivy"), .senderId = 7})
{
    return std::make_shared<ChatMessage>(1, 0, 42, false, QStringLiteral("spam"), std::move(fields));
}

} // namespace

TEST(DeleteOptions, SwitchesOfferedPerMessage)
{
    struct Case {
        const char *name;
        ChatMessagePtr message;
        bool canDeleteMessages;
        bool senderOptions, deleteAll;
        QString senderName;
    } cases[] = {
        {"outgoing", std::make_shared<ChatMessage>(1, 0, 42, true, QStringLiteral("hi"), ChatMessageFields{.senderId = 1}),
         true, false, false, "Users"},
        {"incoming without rights", incoming(), false, true, false, "Ivy"},
        {"incoming with rights", incoming(), true, true, true, "Ivy"},
        {"no sender", incoming({.senderName = QStringLiteral("Ivy")}), true, false, false, "Ivy"},
        {"title only", incoming({.senderId = 7, .senderTitle = QStringLiteral("  Editor ")}), true, true, true, "Editor"},
        {"no name or title", incoming({.senderName = QStringLiteral(" "), .senderId = 7}), true, true, true, "Users"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeleteOptionsModel model(c.message, c.canDeleteMessages);
        EXPECT_EQ(model.showSenderOptions(), c.senderOptions);
        EXPECT_EQ(model.canDeleteAll(), c.deleteAll);
        EXPECT_EQ(model.senderName(), c.senderName);
        EXPECT_EQ(model.options(), DeleteOptionsModel::Options{});
        // Switches that are not offered stay off.
        model.setReportSpam(true);
        model.setDeleteAllFromSender(true);
        EXPECT_EQ(model.reportSpam(), c.senderOptions);
        EXPECT_EQ(model.deleteAllFromSender(), c.deleteAll);
    }

    DeleteOptionsModel model(incoming(), true);
    model.setDeleteMessage(false);
    EXPECT_FALSE(model.canConfirm());
    model.setBlockSender(true);
    EXPECT_TRUE(model.canConfirm());
    model.setDeleteMessage(true);
    model.setDeleteAllFromSender(true);
    EXPECT_FALSE(model.showForEveryone()) << "everything from the sender goes for everyone";
}

TEST(DeleteOptions, AppliedInOrder)
{
    using O = DeleteOptionsModel::Options;
    struct Case {
        const char *name;
        O options;
        QSet<QString> refuse;
        QStringList calls;
        QString toast;
    } cases[] = {
        {"delete only", O{}, {}, {"delete:42"}, "Done"},
        {"delete for me", O{.forEveryone = false}, {}, {"delete:42:me"}, "Done"},
        {"report alone keeps the message", O{.deleteMessage = false, .reportSpam = true}, {}, {"report:42"}, "Done"},
        {"report and block report once", O{.reportSpam = true, .blockSender = true}, {},
         {"blockReport:42", "delete:42"}, "Done"},
        {"delete all replaces the single delete", O{.deleteAllFromSender = true}, {}, {"deleteAll:7"}, "Done"},
        {"a failure stops the rest", O{.reportSpam = true, .deleteAllFromSender = true}, {"report"}, {"report:42"},
         "Could not apply action: REFUSED"},
        {"a refused delete is not done", O{}, {"delete"}, {"delete:42"}, "Could not apply action: REFUSED"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<RecordingBackend>();
        backend->refuse = c.refuse;
        const QString toast = awaitTask(DeleteOptionsModel::apply(backend, 1, incoming(), c.options));
        EXPECT_EQ(backend->calls, c.calls);
        EXPECT_EQ(toast, c.toast);
    }
}
