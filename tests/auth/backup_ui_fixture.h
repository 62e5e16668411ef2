#pragma once

#include "auth/screen_prompts.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"

#include <QCoro/QCoroSignal>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

// Dialogs and toasts as a script: each question takes the next queued answer (else the
// default) and is kept with its options; a held question waits until released.
class FakePrompts : public ScreenPrompts {
public:
    struct Question {
        QString title;
        ConfirmDialogOptions options;
    };

    QCoro::Task<bool> confirm(QString titleKey, ConfirmDialogOptions options) override
    {
        questions << Question{titleKey, options};
        if (holdNext) {
            holdNext = false;
            co_await qCoro(&gate, &QTimer::timeout);
        }
        co_return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    void toast(QString keyOrText) override { toasts << keyOrText; }

    QStringList titles() const
    {
        QStringList out;
        for (const Question &q : questions)
            out << q.title;
        return out;
    }

    QList<bool> answers;
    bool defaultAnswer = true;
    bool holdNext = false;
    // Started by the test to let a held question answer.
    QTimer gate;
    QList<Question> questions;
    QStringList toasts;
};

// A task step that waits until the test releases it.
struct Gate {
    QTimer timer;
    bool waiting = false;
    Gate() { timer.setSingleShot(true); }
    QCoro::Task<> wait()
    {
        waiting = true;
        co_await qCoro(&timer, &QTimer::timeout);
        waiting = false;
    }
    void release() { timer.start(0); }
};

// The host's keychain side of the backup channel, in memory.
struct FakeKeychain {
    bool supported = true;
    QList<QPair<QString, QByteArray>> items;
    QStringList calls;

    void install()
    {
        ChannelRegistry::shared().setHostHandler("vesk/account_backup", [this](MethodCall call) -> QCoro::Task<QVariant> {
            return handle(std::move(call));
        });
    }

    QCoro::Task<QVariant> handle(MethodCall call)
    {
        calls << call.method;
        const QVariantMap args = call.arguments.toMap();
        if (call.method == "isSupported")
            co_return supported;
        if (call.method == "saveSession") {
            const QString id = args.value("id").toString();
            items.removeIf([&](const auto &item) { return item.first == id; });
            items << qMakePair(id, args.value("data").toByteArray());
            co_return QVariant();
        }
        if (call.method == "getAllSessions") {
            QVariantList list;
            for (const auto &item : std::as_const(items))
                list << item.second;
            co_return list;
        }
        if (call.method == "deleteSession") {
            const QString id = args.value("id").toString();
            items.removeIf([&](const auto &item) { return item.first == id; });
            co_return QVariant();
        }
        if (call.method == "deleteAllSessions") {
            items.clear();
            co_return QVariant();
        }
        throw MethodNotImplemented("vesk/account_backup", call.method);
    }

    // A stored record; a name of "" leaves the name out, a user id of 0 the user id.
    static QByteArray record(const QString &id, const QString &createdAt, const QString &name = "N",
                             qint64 userId = -1, const QString &session = "c2Vzc2lvbg")
    {
        QString text = QStringLiteral(R"({"format":"vesk.tdlib.session_string.v1","id":"%1","createdAt":"%2","sessionString":"%3")")
                           .arg(id, createdAt, session);
        if (!name.isEmpty())
            text += QStringLiteral(R"(,"name":"%1")").arg(name);
        if (userId != 0)
            text += QStringLiteral(R"(,"userId":%1)").arg(userId < 0 ? id : QString::number(userId));
        return (text + u'}').toUtf8();
    }
};
