// The world's one-to-one calls: an outgoing call rings, is answered and becomes ready; an
// accepted incoming call becomes ready; a discarded call ends.
#include "fake_world.h"

#include "td_objects.h"

#include <QJsonArray>

namespace {

// A refusal is an ordinary answer object here, so callers return it through the same optional as a
// success.
QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
qint64 int64Of(const QJsonValue &v)
{
    // TDLib's JSON interface carries int64 values as strings, while a test may write plain
    // numbers, so both are read. A number passes through a double and is exact up to 2^53. A
    // missing field gives 0.
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

QJsonObject pending(bool received)
{
    return td::obj("callStatePending", {{"is_created", true}, {"is_received", received}});
}

QJsonObject ready(qint64 callId)
{
    const QJsonObject protocol = td::obj("callProtocol",
                                         {{"udp_p2p", true},
                                          {"udp_reflector", true},
                                          {"min_layer", 65},
                                          {"max_layer", 92},
                                          {"library_versions", QJsonArray{"4.0.0"}}});
    const QJsonObject relay = td::obj(
        "callServer",
        {{"id", QString::number(callId * 10)},
         {"ip_address", "127.0.0.1"},
         {"ipv6_address", ""},
         {"port", 3478},
         {"type", td::obj("callServerTypeTelegramReflector", {{"peer_tag", "AAECAw=="}, {"is_tcp", false}})}});
    // The key depends only on the call id, so a test can compute it again. Byte i is (callId + 7 *
    // i) mod 256: call 1 gives 1, 8, 15 and, at i = 37, 260 & 0xff = 4.
    QByteArray key(256, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char((callId + i * 7) & 0xff);
    return td::obj("callStateReady",
                   {{"protocol", protocol},
                    {"servers", QJsonArray{relay}},
                    {"config", "{}"},
                    {"encryption_key", QString::fromLatin1(key.toBase64())},
                    {"emojis", QJsonArray{"🐱", "🚀", "🌵", "🎈"}},
                    {"allow_p2p", true},
                    {"is_group_call_supported", false},
                    {"custom_parameters", ""}});
}

QJsonObject callObject(qint64 id, qint64 userId, bool outgoing, bool video, const QJsonObject &state)
{
    // Each updateCall carries the whole call, not just the new state, so all senders build it
    // here. The unique_id follows from the id: call 2 gets 2000.
    return td::obj("call",
                   {{"id", id},
                    {"unique_id", id * 1000},
                    {"user_id", userId},
                    {"is_outgoing", outgoing},
                    {"is_video", video},
                    {"state", state}});
}

} // namespace

bool FakeWorld::servesCalls(const QString &type)
{
    // A type listed here without a branch of its own in handleCalls is treated as a request about
    // an existing call and answered with ok.
    return type == QLatin1StringView("createCall") || type == QLatin1StringView("acceptCall")
        || type == QLatin1StringView("discardCall") || type == QLatin1StringView("sendCallSignalingData");
}

std::optional<QJsonObject> FakeWorld::handleCalls(int clientId, const QString &type, const QJsonObject &r)
{
    // An empty optional means the request is not about calls. Errors are answers too and are
    // returned as objects.
    if (!servesCalls(type))
        return std::nullopt;
    if (type == QLatin1StringView("createCall")) {
        const qint64 userId = int64Of(r.value(QLatin1StringView("user_id")));
        if (!m_users.contains(userId))
            return error(400, QStringLiteral("USER_NOT_FOUND"));
        const bool video = r.value(QLatin1StringView("is_video")).toBool();
        // The id is taken after the user check, so a refused request uses none up.
        const qint64 id = m_nextCallId++;
        // The other side's device rings, then it answers.
        const QJsonObject states[] = {pending(false), pending(true), td::obj("callStateExchangingKeys", {}), ready(id)};
        // Paired with states by index. The values grow because all four updates are handed to post
        // in one go, before the callId answer is returned.
        const int delays[] = {10, 400, 2500, 2800};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject call = callObject(id, userId, true, video, states[i]);
            post(clientId, td::obj("updateCall", {{"call", call}}), delays[i]);
        }
        // Stored at once with the final state, so a later request with this id finds the call
        // however far the updates have got. Only the user, direction and video flag are read back.
        m_calls.insert(id, callObject(id, userId, true, video, states[3]));
        return td::obj("callId", {{"id", id}});
    }
    // The other three types all name an existing call.
    const qint64 id = int64Of(r.value(QLatin1StringView("call_id")));
    if (!m_calls.contains(id))
        return error(400, QStringLiteral("CALL_NOT_FOUND"));
    const QJsonObject known = m_calls.value(id);
    // Taken out before the branches, because every update needs them and discardCall drops the
    // stored call.
    const qint64 userId = int64Of(known.value(QLatin1StringView("user_id")));
    const bool outgoing = known.value(QLatin1StringView("is_outgoing")).toBool();
    const bool video = known.value(QLatin1StringView("is_video")).toBool();
    if (type == QLatin1StringView("acceptCall")) {
        // The direction comes from the stored call and is not assumed to be incoming.
        post(clientId,
             td::obj("updateCall",
                     {{"call", callObject(id, userId, outgoing, video, td::obj("callStateExchangingKeys", {}))}}),
             10);
        post(clientId, td::obj("updateCall", {{"call", callObject(id, userId, outgoing, video, ready(id))}}), 300);
    } else if (type == QLatin1StringView("discardCall")) {
        const QJsonObject discarded = td::obj("callStateDiscarded",
                                              {{"reason", td::obj("callDiscardReasonHungUp", {})},
                                               {"need_rating", false},
                                               {"need_debug_information", false},
                                               {"need_log", false}});
        post(clientId, td::obj("updateCall", {{"call", callObject(id, userId, outgoing, video, discarded)}}), 10);
        // From here on the id is unknown: a second discardCall gets CALL_NOT_FOUND.
        m_calls.remove(id);
    }
    // sendCallSignalingData comes straight here: its data is not read, and a known call id is
    // enough for ok.
    return td::obj("ok", {});
}
