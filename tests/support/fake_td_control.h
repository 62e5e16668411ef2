#pragma once

#include "world/fake_world_control.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One request that reached the scripted TDLib: clientId is -1 for td_execute.
struct FakeTdRequest {
    int clientId = 0;
    QJsonObject request;
};

struct FakeTdExportCall {
    QString symbol;
    QString binlogPath;
    int apiId = 0;
    int third = 0;
    qint64 userId = 0;
};

struct FakeTdImportCall {
    QString symbol;
    QString sessionString;
    QString binlogPath;
};

// Decides the answer to a request; nothing means the request is never answered. An answer
// that carries kAnswerDelayKey (milliseconds) is held back that long instead of the type's
// delay; the key is taken out.
inline constexpr char kAnswerDelayKey[] = "@vesk_answer_delay_ms";
using FakeTdResponder = std::function<std::optional<QJsonObject>(int clientId, const QJsonObject &request)>;

// Control of the scripted TDLib stand-in, driven by tests in the same process.
//
// Without scripts it behaves like a fresh TDLib (or, with a world loaded, like a signed-in
// one: see world()): the first request to a client makes it
// report authorizationStateWaitTdlibParameters, "setTdlibParameters" leads to
// authorizationStateWaitPhoneNumber, "close" to authorizationStateClosing and Closed,
// "getOption" answers the version; any other unscripted request gets an error answer.
class FakeTdControl {
public:
    virtual ~FakeTdControl() = default;

    // Forgets scripts, requests and queued output; turns the default behaviour on.
    virtual void reset() = 0;
    virtual void setDefaultBehaviour(bool on) = 0;

    // Answers every request of this type with the object (the stand-in adds "@extra" and
    // "@client_id").
    virtual void answer(const QString &type, const QJsonObject &reply) = 0;
    // Answers requests of this type through the callback.
    virtual void respond(const QString &type, FakeTdResponder responder) = 0;
    virtual void neverAnswer(const QString &type) = 0;
    // Holds answers to this type back for the given time.
    virtual void delay(const QString &type, int milliseconds) = 0;

    // Queues an update of a client (the stand-in adds "@client_id" unless it is -1).
    virtual void push(int clientId, const QJsonObject &update) = 0;
    // Queues a text as it is.
    virtual void pushRaw(const QByteArray &text) = 0;
    virtual void pushRawBatch(const QList<QByteArray> &texts) = 0;

    virtual QList<FakeTdRequest> requests() const = 0;
    virtual QList<FakeTdRequest> requestsOf(const QString &type) const = 0;
    virtual QList<int> createdClients() const = 0;

    // Session-string functions (in builds of the stand-in that export them).
    virtual void setExportResult(std::optional<QByteArray> result) = 0;
    virtual void setImportResult(int result) = 0;
    virtual void setLastError(std::optional<QByteArray> text) = 0;
    virtual QList<FakeTdExportCall> exportCalls() const = 0;
    virtual QList<FakeTdImportCall> importCalls() const = 0;

    // The schema check: every request is checked against TDLib's own parser and the
    // declared field names. Violations pile up until taken.
    virtual void setSchemaCheck(bool on) = 0;
    virtual QStringList checkSchema(const QJsonObject &request) = 0;
    virtual QStringList takeSchemaViolations() = 0;
    // The types of the requests that neither a script nor the world answered (they got the
    // "Not scripted" error), since the last take.
    virtual QStringList takeUnscripted() = 0;
    // Over a world: the requests that carried an int64 id (a custom emoji, sticker set, sticker
    // or poll id) above 2^53 that the stand-in never sent, or wrote as a number: an id that
    // lost digits on its way. Each as "<type> <key> <id> (why)", since the last take.
    virtual QStringList takeUnknownIds() = 0;
    // Ids a test hands the app itself (not through the stand-in) count as sent.
    virtual void knowIds(const QStringList &ids) = 0;

    // The scripted account world (world/fake_world_control.h); reset() unloads it.
    virtual FakeWorldControl &world() = 0;
};

extern "C" FakeTdControl *vesk_fake_td_control();
