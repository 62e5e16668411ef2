// The scripted TDLib: TDLib's JSON interface, answered as tests script it.
#include "fake_td_control.h"
#include "td_schema.h"
#include "world/fake_world.h"
#include "world/world_builder.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifndef VESK_FAKE_SESSION_NAMES
#define VESK_FAKE_SESSION_NAMES 1 // 0 none, 1 vesk, 2 legacy, 3 both, 4 vesk without last error
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Ids that TDLib types as int64 and the app only ever learns from TDLib: custom emoji, sticker
// sets, stickers, polls. The keys that carry them, and the objects whose own "id" is one.
bool isInt64IdKey(QStringView key)
{
    static const QSet<QString> keys{"custom_emoji_id", "custom_emoji_ids", "set_id",
                                    "sticker_set_id",  "sticker_set_ids",  "poll_id"};
    return keys.contains(key.toString());
}
bool hasInt64OwnId(QStringView type)
{
    return type == u"sticker" || type == u"stickerSet" || type == u"stickerSetInfo" || type == u"poll";
}

// The ids of the value as texts, and whether each came as a JSON number.
void idTexts(const QJsonValue &value, QList<std::pair<QString, bool>> &out)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            idTexts(item, out);
    } else if (value.isString()) {
        out.append({value.toString().trimmed(), false});
    } else if (value.isDouble()) {
        out.append({QString::number(static_cast<qint64>(value.toDouble())), true});
    }
}

// Every int64 id under the value, with the key it came in.
void collectIds(const QJsonValue &value, bool ownIds, QList<std::pair<QString, QJsonValue>> &out)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectIds(item, ownIds, out);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    const bool own = ownIds && hasInt64OwnId(object.value(QLatin1StringView("@type")).toString());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isInt64IdKey(it.key()) || (own && it.key() == u"id"))
            out.append({it.key(), it.value()});
        else
            collectIds(it.value(), ownIds, out);
    }
}

QJsonObject stateUpdate(const char *state)
{
    return QJsonObject{{"@type", "updateAuthorizationState"},
                       {"authorization_state", QJsonObject{{"@type", QString::fromLatin1(state)}}}};
}

class FakeTd;

// The world's control, taking the stand-in's lock around every call.
class WorldControl final : public FakeWorldControl {
public:
    using Settle = std::function<void(std::unique_lock<std::recursive_mutex> &)>;
    WorldControl(std::recursive_mutex &mutex, FakeWorld &world, std::function<void()> wake, Settle settle)
        : m_mutex(mutex),
          m_world(world),
          m_wake(std::move(wake)),
          m_settle(std::move(settle))
    {}

private:
    // Each call first lets the requests sent before it take effect, as if handled at once.
    template <typename F> auto locked(F f)
    {
        struct Wake {
            std::function<void()> &wake;
            ~Wake() { wake(); }
        } wake{m_wake};
        std::unique_lock lock(m_mutex);
        m_settle(lock);
        return f();
    }
    template <typename F> auto read(F f) const
    {
        std::unique_lock lock(m_mutex);
        m_settle(lock);
        return f();
    }

public:
    void load(const QJsonObject &world) override
    {
        locked([&] { m_world.load(world); });
    }
    void unload() override
    {
        locked([&] { m_world.unload(); });
    }
    bool isLoaded() const override
    {
        return read([&] { return m_world.isLoaded(); });
    }
    void startClient(int clientId) override
    {
        locked([&] { m_world.startClient(clientId, {}); });
    }
    qint64 meUserId() const override
    {
        return read([&] { return m_world.meUserId(); });
    }
    QJsonObject chat(qint64 chatId) const override
    {
        return read([&] { return m_world.chat(chatId); });
    }
    QJsonObject user(qint64 userId) const override
    {
        return read([&] { return m_world.user(userId); });
    }
    QList<QJsonObject> history(qint64 chatId) const override
    {
        return read([&] { return m_world.history(chatId); });
    }
    QList<qint64> chatIds(const QJsonObject &list) const override
    {
        return read([&] { return m_world.chatIds(list); });
    }
    QJsonObject unreadChatCount(const QJsonObject &list) const override
    {
        return read([&] { return m_world.unreadChatCount(list); });
    }
    QJsonObject unreadMessageCount(const QJsonObject &list) const override
    {
        return read([&] { return m_world.unreadMessageCount(list); });
    }
    QJsonObject pushIncomingMessage(qint64 chatId, const QJsonObject &sender, const QJsonObject &content) override
    {
        return locked([&] { return m_world.addIncomingMessage(chatId, sender, content); });
    }
    void pushUserOnline(qint64 userId, bool online) override
    {
        locked([&] { m_world.setUserOnline(userId, online); });
    }
    void pushChatAction(qint64 chatId, qint64 userId, const QJsonObject &action) override
    {
        locked([&] { m_world.sendChatAction(chatId, userId, action); });
    }
    void pushArchived(qint64 chatId, bool archived) override
    {
        locked([&] { m_world.setArchived(chatId, archived); });
    }
    void pushChatLeft(qint64 chatId) override
    {
        locked([&] { m_world.leaveChat(chatId); });
    }
    void pushReadElsewhere(qint64 chatId) override
    {
        locked([&] { m_world.readOnOtherDevice(chatId); });
    }
    void setSendOutcome(const FakeWorldSendOutcome &outcome) override
    {
        locked([&] { m_world.setSendOutcome(outcome); });
    }

private:
    std::recursive_mutex &m_mutex;
    FakeWorld &m_world;
    std::function<void()> m_wake;
    Settle m_settle;
};

class FakeTd final : public FakeTdControl {
public:
    FakeTd()
    {
        // A whole program (run-scripted.sh) selects the world it is served.
        const QString setting = qEnvironmentVariable("VESK_FAKE_WORLD");
        if (!setting.isEmpty()) {
            // A whole program has no test to report schema findings to: checking each request
            // would only cost its time.
            m_schemaCheck = false;
            loadWorldAside(setting);
        }
    }

    FakeWorldControl &world() override { return m_worldControl; }

    void reset() override
    {
        std::unique_lock lock(m_mutex);
        m_worldLoaded.wait(lock, [this] { return !m_worldPending; });
        settle(lock);
        m_world.unload();
        m_answers.clear();
        m_responders.clear();
        m_never.clear();
        m_delays.clear();
        m_requests.clear();
        m_output.clear();
        m_delayed.clear();
        m_started.clear();
        m_defaults = true;
        m_exportResult.reset();
        m_importResult = 0;
        m_lastError.reset();
        m_exportCalls.clear();
        m_importCalls.clear();
        m_violations.clear();
        m_unscripted.clear();
        m_unknownIds.clear();
        m_schemaCheck = true;
    }

    void setDefaultBehaviour(bool on) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_defaults = on;
    }

    void answer(const QString &type, const QJsonObject &reply) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_answers.insert(type, reply);
        m_responders.remove(type);
        m_never.remove(type);
    }

    void respond(const QString &type, FakeTdResponder responder) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_responders.insert(type, std::move(responder));
        m_answers.remove(type);
        m_never.remove(type);
    }

    void neverAnswer(const QString &type) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_never.insert(type);
    }

    void delay(const QString &type, int milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_delays.insert(type, milliseconds);
    }

    void push(int clientId, const QJsonObject &update) override
    {
        {
            std::unique_lock lock(m_mutex);
            settle(lock);
            enqueue(clientId, update, 0);
        }
        // A waiting receiver takes it at once.
        m_ready.notify_all();
    }

    void pushRaw(const QByteArray &text) override { pushRawBatch({text}); }

    void pushRawBatch(const QList<QByteArray> &texts) override
    {
        {
            std::unique_lock lock(m_mutex);
            settle(lock);
            const auto now = Clock::now();
            for (const QByteArray &text : texts) {
                noteIds(QJsonDocument::fromJson(text).object());
                m_output.emplace_back(now, text);
            }
        }
        m_ready.notify_all();
    }

    QList<FakeTdRequest> requests() const override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return m_requests;
    }

    QList<FakeTdRequest> requestsOf(const QString &type) const override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        QList<FakeTdRequest> result;
        for (const FakeTdRequest &r : m_requests) {
            if (r.request.value(QLatin1StringView("@type")).toString() == type)
                result << r;
        }
        return result;
    }

    QList<int> createdClients() const override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return m_clients;
    }

    void setExportResult(std::optional<QByteArray> result) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_exportResult = std::move(result);
    }

    void setImportResult(int result) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_importResult = result;
    }

    void setLastError(std::optional<QByteArray> text) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_lastError = std::move(text);
    }

    QList<FakeTdExportCall> exportCalls() const override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return m_exportCalls;
    }

    QList<FakeTdImportCall> importCalls() const override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return m_importCalls;
    }

    void setSchemaCheck(bool on) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        m_schemaCheck = on;
    }

    QStringList checkSchema(const QJsonObject &request) override { return schema().check(request); }

    QStringList takeSchemaViolations() override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return std::exchange(m_violations, {});
    }

    QStringList takeUnscripted() override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return std::exchange(m_unscripted, {});
    }

    void knowIds(const QStringList &ids) override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        for (const QString &id : ids)
            m_knownIds.insert(id);
    }

    QStringList takeUnknownIds() override
    {
        std::unique_lock lock(m_mutex);
        settle(lock);
        return std::exchange(m_unknownIds, {});
    }

    // The JSON interface.
    int createClientId()
    {
        std::lock_guard lock(m_mutex);
        const int id = ++m_lastClientId;
        m_clients << id;
        return id;
    }

    // The request is noted at once; the work it causes (the world's answers and updates, the
    // schema check, the journal) is done on the stand-in's own thread, as TDLib does it, so
    // that the sender's thread pays only for parsing. What a test scripts for the request's
    // type is still answered on the sender's thread, after every earlier request.
    void send(int clientId, const char *text)
    {
        QJsonObject request = QJsonDocument::fromJson(QByteArray(text)).object();
        {
            std::unique_lock lock(m_mutex);
            m_requests << FakeTdRequest{clientId, request};
            if (handledByWorker(request)) {
                startWorker();
                m_inbox.emplace_back(clientId, std::move(request));
                m_inboxReady.notify_one();
                return;
            }
            // Held throughout, so that nothing sent meanwhile overtakes it.
            settle(lock);
            process(clientId, request);
        }
        m_ready.notify_all();
    }

    void process(int clientId, const QJsonObject &request)
    {
        checkRequest(request);
        journal(request);
        std::lock_guard lock(m_mutex);
        handle(clientId, request);
    }

    // A program that a script starts: with VESK_FAKE_TD_JOURNAL set to a file, every request
    // is appended to it as one line of JSON, so that the script can tell what was asked.
    static void journal(const QJsonObject &request)
    {
        static const QString path = qEnvironmentVariable("VESK_FAKE_TD_JOURNAL");
        if (path.isEmpty())
            return;
        static std::mutex journalMutex;
        std::lock_guard lock(journalMutex);
        QFile file(path);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    }

    const char *receive(double timeoutSeconds)
    {
        thread_local QByteArray buffer;
        std::unique_lock lock(m_mutex);
        // The whole wait the caller asks: an idle receiver wakes only when something is due.
        const auto limit = Clock::now()
            + std::chrono::microseconds(static_cast<qint64>(std::clamp(timeoutSeconds, 0.0, 3600.0) * 1e6));
        for (;;) {
            const auto now = Clock::now();
            // Ordered by due time; equal times keep their queueing order, delayed texts first.
            const auto delayed = m_delayed.begin();
            const bool takeDelayed
                = delayed != m_delayed.end() && (m_output.empty() || delayed->first <= m_output.front().first);
            if (takeDelayed && delayed->first <= now) {
                buffer = std::move(delayed->second);
                m_delayed.erase(delayed);
                return buffer.constData();
            }
            if (!takeDelayed && !m_output.empty() && m_output.front().first <= now) {
                buffer = std::move(m_output.front().second);
                m_output.pop_front();
                return buffer.constData();
            }
            if (now >= limit)
                return nullptr;
            auto wakeAt = limit;
            if (delayed != m_delayed.end() && delayed->first < wakeAt)
                wakeAt = delayed->first;
            m_ready.wait_until(lock, wakeAt);
        }
    }

    const char *execute(const char *text)
    {
        thread_local QByteArray buffer;
        const QJsonObject request = QJsonDocument::fromJson(QByteArray(text)).object();
        checkRequest(request);
        std::lock_guard lock(m_mutex);
        m_requests << FakeTdRequest{-1, request};
        const QString type = request.value(QLatin1StringView("@type")).toString();
        std::optional<QJsonObject> reply;
        if (const auto it = m_responders.constFind(type); it != m_responders.cend())
            reply = (*it)(-1, request);
        else if (const auto a = m_answers.constFind(type); a != m_answers.cend())
            reply = *a;
        else if (type == QLatin1StringView("setLogVerbosityLevel"))
            reply = QJsonObject{{"@type", "ok"}};
        else
            reply = QJsonObject{
                {"@type", "error"}, {"code", 400}, {"message", "The method can't be executed synchronously"}};
        if (!reply)
            return nullptr;
        buffer = QJsonDocument(*reply).toJson(QJsonDocument::Compact);
        return buffer.constData();
    }

    const char *exportSession(const char *symbol, const char *path, int apiId, int third, long long userId)
    {
        thread_local QByteArray buffer;
        std::lock_guard lock(m_mutex);
        m_exportCalls << FakeTdExportCall{QString::fromLatin1(symbol), QString::fromUtf8(path), apiId, third, userId};
        if (!m_exportResult)
            return nullptr;
        buffer = *m_exportResult;
        return buffer.constData();
    }

    int importSession(const char *symbol, const char *session, const char *path)
    {
        std::lock_guard lock(m_mutex);
        m_importCalls << FakeTdImportCall{QString::fromLatin1(symbol), QString::fromUtf8(session),
                                          QString::fromUtf8(path)};
        return m_importResult;
    }

    const char *lastError()
    {
        thread_local QByteArray buffer;
        std::lock_guard lock(m_mutex);
        if (!m_lastError)
            return nullptr;
        buffer = *m_lastError;
        return buffer.constData();
    }

private:
    // Called with the mutex held.
    bool handledByWorker(const QJsonObject &request) const
    {
        if (!m_defaults || !(m_world.isLoaded() || m_worldPending))
            return false;
        const QString type = request.value(QLatin1StringView("@type")).toString();
        return !m_responders.contains(type) && !m_answers.contains(type) && !m_never.contains(type);
    }

    // Called with the mutex held once by this thread: returns when every request sent so far
    // has been handled.
    void settle(std::unique_lock<std::recursive_mutex> &lock) const
    {
        if (m_workerId == std::this_thread::get_id())
            return;
        m_settled.wait(lock, [this] { return m_inbox.empty() && !m_working; });
    }

    // Called with the mutex held.
    void startWorker()
    {
        if (m_workerId != std::thread::id())
            return;
        // Never joined: the stand-in lives as long as the process.
        std::thread worker([this] {
            std::unique_lock lock(m_mutex);
            for (;;) {
                // Requests sent while the world loads wait for it, in their order.
                m_inboxReady.wait(lock, [this] { return !m_inbox.empty() && !m_worldPending; });
                auto [clientId, request] = std::move(m_inbox.front());
                m_inbox.pop_front();
                m_working = true;
                lock.unlock();
                process(clientId, request);
                m_ready.notify_all();
                lock.lock();
                m_working = false;
                if (m_inbox.empty())
                    m_settled.notify_all();
            }
        });
        m_workerId = worker.get_id();
        worker.detach();
    }

    // A whole program's world is built and completed on a thread of its own, as TDLib opens
    // its database on its own threads: the first call into the library, on the caller's UI
    // thread, returns at once, and requests sent meanwhile are handled once it is served.
    void loadWorldAside(const QString &setting)
    {
        m_worldPending = true;
        std::thread loader([this, setting] {
            FakeWorld loaded(
                [this](int clientId, const QJsonObject &object, int delayMs) { enqueue(clientId, object, delayMs); },
                &schema());
            bool served = true;
            try {
                loaded.load(worldFromSetting(setting));
            } catch (const std::exception &e) {
                served = false;
                fprintf(stderr, "scripted TDLib: cannot serve VESK_FAKE_WORLD=%s: %s\n", qPrintable(setting), e.what());
            }
            {
                std::lock_guard lock(m_mutex);
                if (served)
                    m_world = std::move(loaded);
                m_worldPending = false;
            }
            m_worldLoaded.notify_all();
            m_inboxReady.notify_all();
        });
        // Never joined: the stand-in lives as long as the process.
        loader.detach();
    }

    // The schema for the world's objects; a whole program reads it on its loader thread only.
    TdSchema *schemaUnlessWholeProgram()
    {
        return qEnvironmentVariableIsEmpty("VESK_FAKE_WORLD") ? &schema() : nullptr;
    }

    TdSchema &schema()
    {
        // A whole program (VESK_FAKE_WORLD) completes its world's objects from the declarations
        // but checks no requests, so the real library, 25 MB of resident code, stays unloaded.
        static TdSchema instance(qEnvironmentVariableIsEmpty("VESK_FAKE_WORLD") ? QStringLiteral(VESK_REAL_TDJSON_PATH)
                                                                                : QString(),
                                 QStringLiteral(VESK_TDLIB_TYPES_PATH));
        return instance;
    }

    void checkRequest(const QJsonObject &request)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_schemaCheck)
                return;
        }
        TdSchema &s = schema();
        QStringList problems;
        if (!s.isLoaded())
            problems << QStringLiteral("schema check unavailable: ") + s.loadError();
        else
            problems = s.check(request);
        if (!problems.isEmpty()) {
            std::lock_guard lock(m_mutex);
            m_violations << problems;
        }
    }

    // Called with the mutex held: the int64 ids of what goes out become known.
    void noteIds(const QJsonObject &object)
    {
        QList<std::pair<QString, QJsonValue>> found;
        collectIds(object, true, found);
        QList<std::pair<QString, bool>> ids;
        for (const auto &[key, value] : found)
            idTexts(value, ids);
        for (const auto &[text, number] : std::as_const(ids))
            m_knownIds.insert(text);
    }

    // Called with the mutex held: over the world, a request's int64 ids above 2^53 (where a
    // double has gaps) must be ones sent before, written as texts; another lost its digits.
    void checkIds(const QString &type, const QJsonObject &request)
    {
        QList<std::pair<QString, QJsonValue>> found;
        collectIds(request, false, found);
        for (const auto &[key, value] : found) {
            QList<std::pair<QString, bool>> ids;
            idTexts(value, ids);
            for (const auto &[text, number] : std::as_const(ids)) {
                if (std::abs(text.toLongLong()) <= (qint64(1) << 53) || (m_knownIds.contains(text) && !number))
                    continue;
                m_unknownIds << type + u' ' + key + u' ' + text
                        + (number ? QStringLiteral(" (as a number)") : QStringLiteral(" (never sent)"));
            }
        }
    }

    // Called with the mutex held.
    void enqueue(int clientId, QJsonObject object, int delayMs)
    {
        noteIds(object);
        if (clientId != -1)
            object.insert(QStringLiteral("@client_id"), clientId);
        QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
        if (delayMs <= 0)
            m_output.emplace_back(Clock::now(), std::move(text));
        else
            m_delayed.emplace(Clock::now() + std::chrono::milliseconds(delayMs), std::move(text));
    }

    void reply(int clientId, const QJsonObject &request, QJsonObject answer, int delayMs)
    {
        if (request.contains(QLatin1StringView("@extra")))
            answer.insert(QStringLiteral("@extra"), request.value(QLatin1StringView("@extra")));
        enqueue(clientId, std::move(answer), delayMs);
    }

    // Called with the mutex held.
    void handle(int clientId, const QJsonObject &request)
    {
        const QString type = request.value(QLatin1StringView("@type")).toString();
        if (m_world.isLoaded())
            checkIds(type, request);
        const int delayMs = m_delays.value(type, 0);
        if (m_defaults && !m_started.contains(clientId)) {
            m_started.insert(clientId);
            enqueue(clientId, stateUpdate("authorizationStateWaitTdlibParameters"), 0);
        }
        if (m_never.contains(type))
            return;
        if (const auto it = m_responders.constFind(type); it != m_responders.cend()) {
            if (auto answer = (*it)(clientId, request)) {
                // A responder may time its own answer.
                const QJsonValue own = answer->take(QLatin1StringView(kAnswerDelayKey));
                reply(clientId, request, *answer, own.isDouble() ? own.toInt() : delayMs);
            }
            return;
        }
        if (const auto it = m_answers.constFind(type); it != m_answers.cend()) {
            reply(clientId, request, *it, delayMs);
            return;
        }
        if (!m_defaults)
            return;
        if (m_world.isLoaded()) {
            if (type == QLatin1StringView("setTdlibParameters")) {
                reply(clientId, request, QJsonObject{{"@type", "ok"}}, delayMs);
                m_world.startClient(clientId, request.value(QLatin1StringView("files_directory")).toString());
                return;
            }
            if (auto answer = m_world.handle(clientId, request)) {
                reply(clientId, request, *answer, delayMs);
                return;
            }
        }
        if (type == QLatin1StringView("getOption")) {
            const bool version = request.value(QLatin1StringView("name")).toString() == QLatin1StringView("version");
            reply(clientId, request,
                  version ? QJsonObject{{"@type", "optionValueString"}, {"value", "1.8.65"}}
                          : QJsonObject{{"@type", "optionValueEmpty"}},
                  delayMs);
        } else if (type == QLatin1StringView("setOption") && m_world.isLoaded()) {
            // Before the account starts (the localization target, a language pack).
            reply(clientId, request, QJsonObject{{"@type", "ok"}}, delayMs);
        } else if (type == QLatin1StringView("setTdlibParameters")) {
            reply(clientId, request, QJsonObject{{"@type", "ok"}}, delayMs);
            enqueue(clientId, stateUpdate("authorizationStateWaitPhoneNumber"), delayMs);
        } else if (type == QLatin1StringView("close")) {
            reply(clientId, request, QJsonObject{{"@type", "ok"}}, delayMs);
            enqueue(clientId, stateUpdate("authorizationStateClosing"), delayMs);
            enqueue(clientId, stateUpdate("authorizationStateClosed"), delayMs);
        } else {
            m_unscripted << type;
            reply(clientId, request,
                  QJsonObject{{"@type", "error"}, {"code", 500}, {"message", QStringLiteral("Not scripted: ") + type}},
                  delayMs);
        }
    }

    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_ready;
    FakeWorld m_world{
        [this](int clientId, const QJsonObject &object, int delayMs) { enqueue(clientId, object, delayMs); },
        schemaUnlessWholeProgram()};
    WorldControl m_worldControl{m_mutex, m_world, [this] { m_ready.notify_all(); },
                                [this](std::unique_lock<std::recursive_mutex> &lock) { settle(lock); }};
    std::deque<std::pair<int, QJsonObject>> m_inbox;
    std::condition_variable_any m_inboxReady;
    // A whole program's world is still loading on its own thread.
    bool m_worldPending = false;
    std::condition_variable_any m_worldLoaded;
    mutable std::condition_variable_any m_settled;
    bool m_working = false;
    std::thread::id m_workerId;
    int m_lastClientId = 0;
    QList<int> m_clients;
    bool m_defaults = true;
    QSet<int> m_started;
    QHash<QString, QJsonObject> m_answers;
    QHash<QString, FakeTdResponder> m_responders;
    QSet<QString> m_never;
    QHash<QString, int> m_delays;
    QList<FakeTdRequest> m_requests;
    // Texts due at once, in queueing order (their times only grow), and delayed ones by due time.
    std::deque<std::pair<Clock::time_point, QByteArray>> m_output;
    std::multimap<Clock::time_point, QByteArray> m_delayed;
    std::optional<QByteArray> m_exportResult;
    int m_importResult = 0;
    std::optional<QByteArray> m_lastError;
    QList<FakeTdExportCall> m_exportCalls;
    QList<FakeTdImportCall> m_importCalls;
    bool m_schemaCheck = true;
    QStringList m_violations;
    // Request types that nothing scripted answered, in the order they came.
    QStringList m_unscripted;
    // Every int64 id sent out since the start (an app keeps ids across tests), and the
    // requests' ids that were none of them.
    QSet<QString> m_knownIds;
    QStringList m_unknownIds;
};

FakeTd *makeFake()
{
    auto *fake = new FakeTd;
    // A program that a test starts cannot be scripted through the control: it takes the
    // request types to leave unanswered from its environment, comma-separated.
    for (const QString &type : qEnvironmentVariable("VESK_FAKE_TD_NEVER_ANSWER").split(u',', Qt::SkipEmptyParts))
        fake->neverAnswer(type.trimmed());
    return fake;
}

FakeTd &fake()
{
    static FakeTd *instance = makeFake();
    return *instance;
}

} // namespace

#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

VESK_EXPORT FakeTdControl *vesk_fake_td_control() { return &fake(); }
VESK_EXPORT int td_create_client_id() { return fake().createClientId(); }
VESK_EXPORT void td_send(int client_id, const char *request) { fake().send(client_id, request); }
VESK_EXPORT const char *td_receive(double timeout) { return fake().receive(timeout); }
VESK_EXPORT const char *td_execute(const char *request) { return fake().execute(request); }

#if VESK_FAKE_SESSION_NAMES == 1 || VESK_FAKE_SESSION_NAMES == 3 || VESK_FAKE_SESSION_NAMES == 4
VESK_EXPORT const char *td_vesk_export_session_string(const char *path, int api_id, int third, long long user_id)
{
    return fake().exportSession("td_vesk_export_session_string", path, api_id, third, user_id);
}
VESK_EXPORT int td_vesk_import_session_string(const char *session, const char *path)
{
    return fake().importSession("td_vesk_import_session_string", session, path);
}
#endif
#if VESK_FAKE_SESSION_NAMES == 1 || VESK_FAKE_SESSION_NAMES == 3
VESK_EXPORT const char *td_vesk_last_error() { return fake().lastError(); }
#endif
#if VESK_FAKE_SESSION_NAMES == 2 || VESK_FAKE_SESSION_NAMES == 3
VESK_EXPORT const char *td_quisto_export_session_string(const char *path, int api_id, int third, long long user_id)
{
    return fake().exportSession("td_quisto_export_session_string", path, api_id, third, user_id);
}
VESK_EXPORT int td_quisto_import_session_string(const char *session, const char *path)
{
    return fake().importSession("td_quisto_import_session_string", session, path);
}
VESK_EXPORT const char *td_quisto_last_error() { return fake().lastError(); }
#endif
