// The world's answers to the settings pages: privacy rules, the password state, the file
// cache, the proxy list with the connection states its changes cause, options,
// auto-download settings, language packs, emoji statuses, and the type of a link to a
// public chat or bot with what the chat it opens asks first. The state is made on first use
// and kept for the world's life.
#include "fake_world.h"

#include "td_objects.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

QJsonObject error(int code, const QString &message) { return td::obj("error", {{"code", code}, {"message", message}}); }
QJsonObject ok() { return td::obj("ok", {}); }
QString typeOf(const QJsonValue &v) { return v.toObject().value(QLatin1StringView("@type")).toString(); }

// Builds bare rule objects from their type names. The order is kept, and it matters because
// privacy rules are matched from the first to the last.
QJsonArray rules(std::initializer_list<const char *> types)
{
    QJsonArray out;
    for (const char *type : types)
        out << td::obj(type, {});
    return out;
}

// The proxy's own details sit in the nested "proxy" object. The id, the dates and the enabled flag
// belong to the entry around it, which is why a comparison of two proxies below looks at the
// nested object alone.
QJsonObject proxy(int id, bool enabled, const char *server, int port, QJsonObject type, int lastUsed)
{
    return td::obj(
        "addedProxy",
        {{"id", id},
         {"last_used_date", lastUsed},
         {"is_enabled", enabled},
         {"comment", ""},
         {"proxy", td::obj("proxy", {{"server", QString::fromLatin1(server)}, {"port", port}, {"type", type}})}});
}

// The plural code is the first two letters of the id, so "pt-br-beta" gives "pt". An official pack
// also counts as installed, and the translated number is out of a total of 4000.
QJsonObject pack(const char *id, const char *name, const char *nativeName, bool official, bool beta, int translated)
{
    return td::obj("languagePackInfo",
                   {{"id", QString::fromLatin1(id)},
                    {"base_language_pack_id", ""},
                    {"name", QString::fromUtf8(name)},
                    {"native_name", QString::fromUtf8(nativeName)},
                    {"plural_code", QString::fromLatin1(id).left(2)},
                    {"is_official", official},
                    {"is_rtl", false},
                    {"is_beta", beta},
                    {"is_installed", official},
                    {"total_string_count", 4000},
                    {"translated_string_count", translated},
                    {"local_string_count", 0},
                    {"translation_url", QStringLiteral("https://translations.example/") + QString::fromLatin1(id)}});
}

// A few strings of each pack, by key; every other key of a known pack reads as deleted.
const QHash<QString, QHash<QString, QString>> &packStrings()
{
    // Built once on the first call and shared afterwards, so handing out a reference is fine: the
    // table lives until the program ends.
    static const QHash<QString, QHash<QString, QString>> strings{
        {QStringLiteral("en"),
         {{QStringLiteral("TranslateMessage"), QStringLiteral("Translate")},
          {QStringLiteral("Copy"), QStringLiteral("Copy")},
          {QStringLiteral("Forward"), QStringLiteral("Forward")},
          {QStringLiteral("Members"), QStringLiteral("Members")},
          {QStringLiteral("NoResult"), QStringLiteral("No results")}}},
        {QStringLiteral("de"),
         {{QStringLiteral("TranslateMessage"), QStringLiteral("Übersetzen")},
          {QStringLiteral("Copy"), QStringLiteral("Kopieren")},
          {QStringLiteral("Forward"), QStringLiteral("Weiterleiten")}}},
        {QStringLiteral("fr"), {{QStringLiteral("TranslateMessage"), QStringLiteral("Traduire")}}},
        {QStringLiteral("es"), {{QStringLiteral("TranslateMessage"), QStringLiteral("Traducir")}}},
    };
    return strings;
}

// Options a client may not set; TDLib refuses them.
bool isReadOnlyOption(const QString &name)
{
    static const QSet<QString> names{
        "my_id",      "unix_time",           "version",        "commit_hash", "authorization_date",
        "is_premium", "is_location_visible", "utc_time_offset"};
    return names.contains(name);
}

// Turns a TDLib option value into the plain JSON value kept in m_options. Null stands for an empty
// option and tells the caller to remove it. Integers may arrive as strings, so they go through
// QVariant, which reads both forms: "42" and 42 give the same number. Other kinds, such as
// booleans and strings, pass unchanged.
QJsonValue rawOptionValue(const QJsonObject &value)
{
    const QString type = typeOf(value);
    if (type == QLatin1StringView("optionValueEmpty"))
        return QJsonValue::Null;
    if (type == QLatin1StringView("optionValueInteger"))
        return value.value(QLatin1StringView("value")).toVariant().toLongLong();
    return value.value(QLatin1StringView("value"));
}

} // namespace

// This set is the gate of handleSettings(): a type missing here is turned away before any branch
// is reached, so a new branch there needs its name added here too.
bool FakeWorld::servesSettings(const QString &type)
{
    static const QSet<QString> types{"getUserPrivacySettingRules",
                                     "setUserPrivacySettingRules",
                                     "getPasswordState",
                                     "getStorageStatisticsFast",
                                     "optimizeStorage",
                                     "getProxies",
                                     "addProxy",
                                     "editProxy",
                                     "enableProxy",
                                     "disableProxy",
                                     "removeProxy",
                                     "pingProxy",
                                     "setOption",
                                     "getAutoDownloadSettingsPresets",
                                     "setAutoDownloadSettings",
                                     "getLocalizationTargetInfo",
                                     "getLanguagePackInfo",
                                     "getLanguagePackStrings",
                                     "getThemedEmojiStatuses",
                                     "getDefaultEmojiStatuses",
                                     "getRecentEmojiStatuses",
                                     "getCustomEmojiStickers",
                                     "getInternalLinkType",
                                     "canSendMessageToUser",
                                     "getChatAvailableMessageSenders"};
    return types.contains(type);
}

// Returns nullopt for requests it does not serve, and for a few links and chats of served types
// that it cannot answer. Otherwise the result is an error object or the answer. Requests that
// change state write it to m_settings or m_options first, then post the updates, then return.
std::optional<QJsonObject> FakeWorld::handleSettings(int clientId, const QString &type, const QJsonObject &r)
{
    Q_UNUSED(clientId);
    if (!servesSettings(type))
        return std::nullopt;
    // The starting state is made once, on the first served request. The proxy dates are counted
    // back from the world's clock: one proxy was last used a day ago, the other, which is enabled,
    // ten minutes ago. next_proxy starts at 3 because ids 1 and 2 are taken.
    if (m_settings.isEmpty()) {
        const QJsonObject mtproto = td::obj("proxyTypeMtproto", {{"secret", "dd8462c1ebdba27be76afbbdfc0fce6774"}});
        const QJsonObject socks = td::obj("proxyTypeSocks5", {{"username", ""}, {"password", ""}});
        m_settings
            = {{"privacy",
                QJsonObject{{"userPrivacySettingShowStatus", rules({"userPrivacySettingRuleAllowContacts"})},
                            {"userPrivacySettingShowProfilePhoto", rules({"userPrivacySettingRuleAllowAll"})},
                            {"userPrivacySettingAllowCalls",
                             rules({"userPrivacySettingRuleAllowContacts", "userPrivacySettingRuleRestrictAll"})}}},
               {"proxies",
                QJsonArray{proxy(1, false, "198.51.100.7", 1080, socks, m_now - 86400),
                           proxy(2, true, "203.0.113.5", 443, mtproto, m_now - 600)}},
               {"next_proxy", 3},
               {"files_size", 1572864},
               {"file_count", 214},
               {"auto_download", QJsonObject{}}};
    }
    auto settingType = [&] { return typeOf(r.value(QLatin1StringView("setting"))); };
    // toArray() gives a copy, so a branch that changes the list must insert it into m_settings
    // again or the change is lost.
    auto proxies = [&] { return m_settings.value("proxies").toArray(); };
    // Finds the position of the entry named by proxy_id, or -1. The position is not the id: after
    // proxy 1 is removed, proxy 2 stands at position 0. A request without proxy_id looks for id 0,
    // which is not given out here.
    auto proxyIndex = [&](const QJsonArray &list) {
        const int id = r.value(QLatin1StringView("proxy_id")).toInt();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).toObject().value(QLatin1StringView("id")).toInt() == id)
                return int(i);
        }
        return -1;
    };
    // Exactly one proxy (or none) is enabled at a time.
    auto enableOnly = [](QJsonArray &list, int index, int now) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject p = list.at(i).toObject();
            p.insert(QStringLiteral("is_enabled"), i == index);
            if (i == index)
                p.insert(QStringLiteral("last_used_date"), now);
            // The object taken from the array is a copy, so it has to be put back for the change
            // to count.
            list[i] = p;
        }
    };
    // A changed proxy makes TDLib connect again: through the proxy when one is enabled.
    auto reconnect = [&](const QJsonArray &list) {
        bool viaProxy = false;
        for (const QJsonValue &p : list)
            viaProxy = viaProxy || p.toObject().value(QLatin1StringView("is_enabled")).toBool();
        postAll(
            td::obj("updateConnectionState",
                    {{"state", td::obj(viaProxy ? "connectionStateConnectingToProxy" : "connectionStateConnecting")}}));
        postAll(td::obj("updateConnectionState", {{"state", td::obj("connectionStateReady")}}), 20);
    };
    // Reports the first problem found through the pointer and leaves the string alone when there
    // is none. The details are returned in both cases, so the caller has to look at the problem
    // before using them. A missing port reads as 0 and is refused, as are 65536 and above.
    auto checkedProxy = [&](QString *problem) {
        const QJsonObject p = r.value(QLatin1StringView("proxy")).toObject();
        const int port = p.value(QLatin1StringView("port")).toInt();
        if (p.value(QLatin1StringView("server")).toString().trimmed().isEmpty())
            *problem = QStringLiteral("Server name can't be empty");
        else if (port <= 0 || port > 65535)
            *problem = QStringLiteral("Wrong port number");
        else if (!p.value(QLatin1StringView("type")).isObject())
            *problem = QStringLiteral("Proxy type must be non-empty");
        return complete(p);
    };

    if (type == QLatin1StringView("getUserPrivacySettingRules")) {
        if (settingType().isEmpty())
            return error(400, QStringLiteral("Setting must be non-empty"));
        const QJsonObject privacy = m_settings.value("privacy").toObject();
        // A setting that has not been stored reads as open to everybody. The default is made for
        // the answer and not saved, so the stored object holds just the settings of the start and
        // those a client has set.
        const QJsonArray list = privacy.contains(settingType()) ? privacy.value(settingType()).toArray()
                                                                : rules({"userPrivacySettingRuleAllowAll"});
        return complete(td::obj("userPrivacySettingRules", {{"rules", list}}));
    }
    if (type == QLatin1StringView("setUserPrivacySettingRules")) {
        const QJsonObject given = r.value(QLatin1StringView("rules")).toObject();
        // The setting's type name serves as the key of the stored rules, so a request without one
        // cannot be stored. Rules of the wrong type are refused by the same check, before anything
        // is written.
        if (settingType().isEmpty() || typeOf(given) != QLatin1StringView("userPrivacySettingRules"))
            return error(400, QStringLiteral("Setting must be non-empty"));
        QJsonObject privacy = m_settings.value("privacy").toObject();
        privacy.insert(settingType(), given.value(QLatin1StringView("rules")).toArray());
        // The object above is a copy, so the changed one is stored again before the update goes
        // out.
        m_settings.insert("privacy", privacy);
        postAll(complete(td::obj("updateUserPrivacySettingRules",
                                 {{"setting", r.value(QLatin1StringView("setting"))}, {"rules", given}})));
        return ok();
    }
    if (type == QLatin1StringView("getPasswordState"))
        return complete(td::obj("passwordState",
                                {{"has_password", true},
                                 {"password_hint", ""},
                                 {"has_recovery_email_address", true},
                                 {"has_passport_data", false},
                                 {"recovery_email_address_code_info", QJsonValue::Null},
                                 {"login_email_address_pattern", ""},
                                 {"pending_reset_date", 0}}));
    if (type == QLatin1StringView("getStorageStatisticsFast"))
        return complete(td::obj("storageStatisticsFast",
                                {{"files_size", m_settings.value("files_size")},
                                 {"file_count", m_settings.value("file_count")},
                                 {"database_size", 4194304},
                                 {"language_pack_database_size", 131072},
                                 {"log_size", 0}}));
    if (type == QLatin1StringView("optimizeStorage")) {
        // A file goes when it is over any limit; a limit of 0 takes every file (-1 keeps
        // TDLib's defaults, which the world's files are within).
        const auto zero = [&](const char *limit) {
            const QJsonValue v = r.value(QLatin1StringView(limit));
            return !v.isUndefined() && v.toDouble() == 0;
        };
        // Both numbers are read before the cache is emptied, because the answer may have to report
        // what was deleted.
        const QJsonValue size = m_settings.value("files_size");
        const QJsonValue count = m_settings.value("file_count");
        // One zero limit is enough to empty the cache. Other values leave it as it is.
        const bool all = zero("size") || zero("ttl") || zero("count");
        if (all) {
            m_settings.insert("files_size", 0);
            m_settings.insert("file_count", 0);
        }
        const bool deleted = r.value(QLatin1StringView("return_deleted_file_statistics")).toBool();
        // The answer describes either the deleted files or the ones that remain. From the starting
        // state, a size limit of 0 with return_deleted_file_statistics gives 1572864 bytes in 214
        // files, and without it 0 and 0. When nothing was deleted, the first form gives 0 and 0
        // and the second gives the unchanged cache.
        return complete(td::obj("storageStatistics",
                                {{"size", deleted ? (all ? size : 0) : m_settings.value("files_size")},
                                 {"count", deleted ? (all ? count : 0) : m_settings.value("file_count")},
                                 {"by_chat", QJsonArray{}}}));
    }
    if (type == QLatin1StringView("getProxies"))
        return complete(td::obj("addedProxies", {{"proxies", proxies()}}));
    // Both requests first settle on one position in the list, by proxy_id when editing and by
    // equal details or a new entry when adding. From there they share the steps that enable the
    // proxy, store the list, reconnect and return the entry.
    if (type == QLatin1StringView("addProxy") || type == QLatin1StringView("editProxy")) {
        QString problem;
        const QJsonObject details = checkedProxy(&problem);
        if (!problem.isEmpty())
            return error(400, problem);
        QJsonArray list = proxies();
        int index = -1;
        bool changed = false;
        if (type == QLatin1StringView("editProxy")) {
            index = proxyIndex(list);
            if (index < 0)
                return error(400, QStringLiteral("Unknown proxy identifier"));
            QJsonObject p = list.at(index).toObject();
            // Compared before the new details replace the old ones. A new comment alone does not
            // count as a change, as it has no effect on the connection.
            changed = p.value(QLatin1StringView("proxy")).toObject() != details;
            p.insert(QStringLiteral("proxy"), details);
            p.insert(QStringLiteral("comment"), r.value(QLatin1StringView("comment")).toString());
            list[index] = p;
        } else {
            // TDLib keeps one entry a server, port and type: adding it again gives that entry.
            for (qsizetype i = 0; i < list.size() && index < 0; ++i) {
                // The whole nested object is compared, so the same server and port with another
                // secret or user name makes a separate entry. An entry found this way keeps its
                // comment.
                if (list.at(i).toObject().value(QLatin1StringView("proxy")).toObject() == details)
                    index = int(i);
            }
            if (index < 0) {
                // Ids come from a counter that just grows, so the id of a removed proxy is not
                // given out again: the first added proxy gets 3, and the next gets 4 even if 3 has
                // been removed.
                const int id = m_settings.value("next_proxy").toInt();
                m_settings.insert("next_proxy", id + 1);
                QJsonObject added = complete(td::obj("addedProxy", {{"id", id}, {"proxy", details}}));
                added.insert(QStringLiteral("comment"), r.value(QLatin1StringView("comment")).toString());
                list << added;
                index = int(list.size() - 1);
            }
        }
        const bool enable = r.value(QLatin1StringView("enable")).toBool();
        // Has to be read before enableOnly(), which would set the flag and hide whether the proxy
        // was in use before.
        const bool wasEnabled = list.at(index).toObject().value(QLatin1StringView("is_enabled")).toBool();
        if (enable)
            enableOnly(list, index, m_now);
        m_settings.insert("proxies", list);
        // A proxy already in use causes a reconnect just when its details changed; one not in use
        // does so just when it is being enabled. So editing the comment of the active proxy, or
        // adding a proxy without enabling it, leaves the connection alone.
        if (wasEnabled ? changed : enable)
            reconnect(list);
        // Read from the list after enableOnly(), so the returned entry shows the final flag and
        // date.
        return list.at(index).toObject();
    }
    if (type == QLatin1StringView("enableProxy") || type == QLatin1StringView("removeProxy")) {
        QJsonArray list = proxies();
        const int index = proxyIndex(list);
        if (index < 0)
            return error(400, QStringLiteral("Unknown proxy identifier"));
        // Read before the list changes, since a removal takes the entry away and enabling
        // overwrites its flag.
        const bool wasEnabled = list.at(index).toObject().value(QLatin1StringView("is_enabled")).toBool();
        if (type == QLatin1StringView("enableProxy"))
            enableOnly(list, index, m_now);
        else
            list.removeAt(index);
        // Stored even when the proxy was enabled already, because enabling it again still renews
        // its last use.
        m_settings.insert("proxies", list);
        // Enabling matters to the connection if the proxy was off, and removing matters if it was
        // on. After the active proxy is removed none is enabled, so reconnect() announces a direct
        // connection.
        if (type == QLatin1StringView("enableProxy") ? !wasEnabled : wasEnabled)
            reconnect(list);
        return ok();
    }
    if (type == QLatin1StringView("disableProxy")) {
        QJsonArray list = proxies();
        // Looks for an enabled proxy before they are switched off. Without one the connection is
        // direct already, and the request answers ok with no state updates.
        bool wasEnabled = false;
        for (const QJsonValue &p : std::as_const(list))
            wasEnabled = wasEnabled || p.toObject().value(QLatin1StringView("is_enabled")).toBool();
        enableOnly(list, -1, m_now);
        m_settings.insert("proxies", list);
        if (wasEnabled)
            reconnect(list);
        return ok();
    }
    if (type == QLatin1StringView("pingProxy")) {
        // The documentation range of addresses (192.0.2.0/24) does not answer.
        const QJsonObject p = r.value(QLatin1StringView("proxy")).toObject();
        const QString server = p.value(QLatin1StringView("server")).toString();
        if (server.startsWith(QLatin1StringView("192.0.2.")))
            return error(400, QStringLiteral("Failed to connect to ") + server);
        // Without a proxy the ping is a fixed 0.031 seconds. With one the time depends on the
        // server name: the remainder is between 0 and 199, which gives 0.040 to 0.239 seconds, and
        // the same name gives the same time again, so a list of proxies shows differing but steady
        // values.
        const double seconds = p.isEmpty() ? 0.031 : 0.040 + 0.001 * (qHash(server) % 200);
        return td::obj("seconds", {{"seconds", seconds}});
    }
    if (type == QLatin1StringView("setOption")) {
        const QString name = r.value(QLatin1StringView("name")).toString();
        // Refused before the value is looked at, so a read-only option stays as the world set it.
        if (name.isEmpty() || isReadOnlyOption(name))
            return error(400, QStringLiteral("Option can't be set"));
        const QJsonObject value = r.value(QLatin1StringView("value")).toObject();
        const QJsonValue raw = rawOptionValue(value);
        // Setting an option to the value it already holds posts no update, so a client that writes
        // its options back on each update does not start an endless exchange.
        if (m_options.value(name) != raw) {
            // An empty value removes the option instead of storing a null, and the update below
            // still tells clients about it.
            if (raw.isNull())
                m_options.remove(name);
            else
                m_options.insert(name, raw);
            postAll(td::obj("updateOption", {{"name", name}, {"value", td::optionValue(raw)}}));
        }
        return ok();
    }
    if (type == QLatin1StringView("getAutoDownloadSettingsPresets")) {
        // Sizes are in bytes. The three presets differ in the video and other files they allow:
        // low allows neither, medium 10 MiB and 1 MiB, high 15 MiB and 3 MiB. Photos are held to 1
        // MiB in each.
        auto preset = [&](int photo, qint64 video, qint64 other, bool enabled) {
            return complete(td::obj("autoDownloadSettings",
                                    {{"is_auto_download_enabled", enabled},
                                     {"max_photo_file_size", photo},
                                     {"max_video_file_size", video},
                                     {"max_other_file_size", other},
                                     {"video_upload_bitrate", 1000},
                                     {"preload_large_videos", false},
                                     {"preload_next_audio", false},
                                     {"preload_stories", true},
                                     {"use_less_data_for_calls", false}}));
        };
        return complete(td::obj("autoDownloadSettingsPresets",
                                {{"low", preset(1048576, 0, 0, true)},
                                 {"medium", preset(1048576, 10485760, 1048576, true)},
                                 {"high", preset(1048576, 15728640, 3145728, true)}}));
    }
    if (type == QLatin1StringView("setAutoDownloadSettings")) {
        const QJsonObject settings = r.value(QLatin1StringView("settings")).toObject();
        if (typeOf(settings) != QLatin1StringView("autoDownloadSettings"))
            return error(400, QStringLiteral("New settings must be non-empty"));
        // The settings are kept by network type, so a change for one network must start from the
        // stored object to leave the others in place.
        QJsonObject stored = m_settings.value("auto_download").toObject();
        const QString network = typeOf(r.value(QLatin1StringView("type")));
        // A request without a network type is filed under networkTypeOther, as an empty key would
        // not name a network. New settings replace the earlier ones of that network as a whole.
        stored.insert(network.isEmpty() ? QStringLiteral("networkTypeOther") : network, complete(settings));
        m_settings.insert("auto_download", stored);
        return ok();
    }
    if (type == QLatin1StringView("getLocalizationTargetInfo")) {
        return complete(td::obj(
            "localizationTargetInfo",
            {{"language_packs",
              QJsonArray{pack("en", "English", "English", true, false, 4000),
                         pack("de", "German", "Deutsch", true, false, 3990),
                         pack("es", "Spanish", "Español", true, false, 3985),
                         pack("fr", "French", "Français", true, false, 3970),
                         pack("ja", "Japanese", "日本語", false, false, 3500),
                         pack("pt-br-beta", "Portuguese (Brazil)", "Português (Brasil)", false, true, 1200)}}}));
    }
    if (type == QLatin1StringView("getLanguagePackInfo") || type == QLatin1StringView("getLanguagePackStrings")) {
        const QString id = r.value(QLatin1StringView("language_pack_id")).toString();
        // The same ids as in the list of getLocalizationTargetInfo above. A pack added there has
        // to be added here as well, or its info and strings are answered with an error.
        static const QSet<QString> known{"en", "de", "es", "fr", "ja", "pt-br-beta"};
        if (!known.contains(id))
            return error(400, QStringLiteral("Language pack not found"));
        // The bytes made by toLatin1() live until the end of the whole expression, and pack()
        // copies them into strings, so the pointer is valid for as long as it is needed.
        if (type == QLatin1StringView("getLanguagePackInfo"))
            return complete(pack(id.toLatin1().constData(), "", "", id != QLatin1StringView("ja"), false, 4000));
        // A known pack without strings of its own, such as "ja", gives an empty table here, so
        // each requested key is answered as deleted rather than with an error.
        const QHash<QString, QString> own = packStrings().value(id);
        QJsonArray strings;
        // One entry comes back for each requested key, in the order asked. For "de" with the keys
        // Copy and Members, Copy is "Kopieren" and Members is deleted.
        for (const QJsonValue &key : r.value(QLatin1StringView("keys")).toArray()) {
            const QString k = key.toString();
            const QJsonObject value = own.contains(k)
                ? td::obj("languagePackStringValueOrdinary", {{"value", own.value(k)}})
                : td::obj("languagePackStringValueDeleted", {});
            strings << td::obj("languagePackString", {{"key", k}, {"value", value}});
        }
        return complete(td::obj("languagePackStrings", {{"strings", strings}}));
    }
    if (type == QLatin1StringView("getInternalLinkType")) {
        const QUrl url(r.value(QLatin1StringView("link")).toString());
        const QString host = url.host().toLower();
        static const QSet<QString> hosts{"t.me", "telegram.me", "telegram.dog"};
        // A web link to a foreign host gets a definite error, whereas a Telegram link of a kind
        // not handled here gets nullopt further down. The link needs its scheme: without one QUrl
        // reads the host as part of the path, the host is empty and the answer is Not Found.
        if (url.scheme() != QLatin1StringView("tg") && !hosts.contains(host))
            return error(404, QStringLiteral("Not Found"));
        // A public username, with the start parameter of a bot: the other kinds of internal
        // links are not served here.
        static const QRegularExpression username(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_]{3,31}\\z"));
        const QStringList path = url.path().split(u'/', Qt::SkipEmptyParts);
        // The path must be the username alone. A link to a message, such as one with the path
        // "/name/5", has two parts and is left unanswered, like a link with the tg scheme.
        if (url.scheme() == QLatin1StringView("tg") || path.size() != 1 || !username.match(path.first()).hasMatch())
            return std::nullopt;
        const QUrlQuery query(url);
        // The presence of the parameter decides, so "?start=" with no value is still a bot link,
        // with an empty start parameter. Whether the name belongs to a bot is not looked up.
        if (query.hasQueryItem(QStringLiteral("start")))
            return td::obj("internalLinkTypeBotStart",
                           {{"bot_username", path.first()},
                            {"start_parameter", query.queryItemValue(QStringLiteral("start"), QUrl::FullyDecoded)},
                            {"autostart", false}});
        return td::obj("internalLinkTypePublicChat",
                       {{"chat_username", path.first()}, {"draft_text", ""}, {"open_profile", false}});
    }
    if (type == QLatin1StringView("canSendMessageToUser")) {
        // Read through QVariant, so an id is accepted both as a number and as a string. A missing
        // one becomes 0.
        const qint64 id = r.value(QLatin1StringView("user_id")).toVariant().toLongLong();
        if (!m_users.contains(id))
            return error(400, QStringLiteral("User not found"));
        return td::obj("canSendMessageToUserResultOk", {});
    }
    if (type == QLatin1StringView("getChatAvailableMessageSenders")) {
        const qint64 chatId = r.value(QLatin1StringView("chat_id")).toVariant().toLongLong();
        if (!m_chats.contains(chatId))
            return error(400, QStringLiteral("Chat not found"));
        // Outside supergroups and channels the user writes only as themself; the identities
        // of those are not served here.
        if (typeOf(m_chats.value(chatId).value(QLatin1StringView("type"))) == QLatin1StringView("chatTypeSupergroup"))
            return std::nullopt;
        return td::obj(
            "chatMessageSenders",
            {{"senders",
              QJsonArray{td::obj("chatMessageSender", {{"sender", td::senderUser(m_me)}, {"needs_premium", false}})}}});
    }
    // The world has no custom emoji: the status lists are empty and no sticker is found.
    if (type == QLatin1StringView("getCustomEmojiStickers"))
        return td::obj("stickers", {{"stickers", QJsonArray{}}});
    if (type == QLatin1StringView("getRecentEmojiStatuses"))
        return td::obj("emojiStatuses", {{"emoji_statuses", QJsonArray{}}});
    // Reached by the themed and the default status requests. A type that is added to
    // servesSettings() without a branch of its own would also end here and get an empty emoji
    // list.
    return td::obj("emojiStatusCustomEmojis", {{"custom_emoji_ids", QJsonArray{}}});
}
