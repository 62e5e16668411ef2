/*
 * Answers the vesk/account_backup channel from a list in memory, so code that keeps sessions in
 * the host's keychain can run without one. install() makes handle() the channel's host handler;
 * each call is noted in calls and then works on items, which a test may also fill or read
 * directly. The handler holds a pointer to this object, so the object has to outlive the last call
 * on the channel.
 */
#pragma once

#include "platform/channel_registry.h"
#include "platform/platform_exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

// The host's keychain side of the backup channel, in memory.
struct FakeBackupKeychain {
    bool supported = true;
    QList<QPair<QString, QByteArray>> items;
    QStringList calls;

    void install()
    {
        ChannelRegistry::shared().setHostHandler(
            "vesk/account_backup",
            [this](MethodCall call) -> QCoro::Task<QVariant> { return handle(std::move(call)); });
    }

    QCoro::Task<QVariant> handle(MethodCall call)
    {
        calls << call.method;
        const QVariantMap args = call.arguments.toMap();
        if (call.method == "isSupported")
            co_return supported;
        if (call.method == "saveSession") {
            const QString id = args.value("id").toString();
            // Saving under a known id replaces the data in place, so an id saved twice stays one
            // item and keeps its position.
            for (auto &item : items) {
                if (item.first == id) {
                    item.second = args.value("data").toByteArray();
                    co_return QVariant();
                }
            }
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
};
