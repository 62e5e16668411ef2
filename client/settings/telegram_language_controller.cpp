/*
 * Chooses a Telegram language pack, loads its strings through TDLib and resolves app string keys
 * to text. refresh is the central path: it sets the localization target, lists the packs, picks
 * the selected or locale-matching one, applies it and loads its strings; it does nothing before
 * initialize has run. text then looks in a built-in glossary, the loaded strings and finally
 * AppStrings. A timeout schedules a later refresh, other errors end in m_lastError, and updates
 * from TDLib patch the loaded strings in place. One refresh runs at a time.
 */
#include "telegram_language_controller.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/telegram_text.h"
#include "platform/app_errors.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/time_limit.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <coroutine>

Q_LOGGING_CATEGORY(lcLanguagePacks, "vesk.l10n.languagepacks")

namespace {

TelegramLanguageController *g_shared = nullptr;

// setSelectedPack stores these ids in the preferences, so a changed id would no longer match a
// selection stored earlier.
const QString kHansGlossary = QStringLiteral("quisto-zh-hans-glossary");
const QString kHantGlossary = QStringLiteral("quisto-zh-hant-glossary");

QString typeOf(const QJsonObject &object) { return object.value(QLatin1String("@type")).toString(); }

// Gives a missing selection a single form: blank text becomes nullopt, and " de " becomes "de".
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// The shown text of a language pack string value: the ordinary value, or the "other"
// form of a pluralized one.
std::optional<QString> packStringValue(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QString type = typeOf(object);
    auto textOf = [&](const char *key) -> std::optional<QString> {
        const QJsonValue v = object.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    if (type == u"languagePackStringValueOrdinary")
        return textOf("value");
    if (type == u"languagePackStringValuePluralized") {
        // The lookup has no count to choose a plural form by, so the general form comes first and
        // the rest are fallbacks. A key that holds an empty string counts as found and ends the
        // search.
        for (const char *key : {"other_value", "many_value", "few_value", "two_value", "one_value", "zero_value"}) {
            if (auto found = textOf(key))
                return found;
        }
    }
    return std::nullopt;
}

QString interpolate(QString text, const AppStrings::Args &args)
{
    static const QRegularExpression valueIndex(QRegularExpression::anchoredPattern(QStringLiteral("value(\\d+)")));
    std::optional<QString> value1;
    // An argument fills {name} and %name%; one called valueN also fills the numbered forms. With
    // value1 "Ann" and value2 "3", "%1$@ sent %2$d" becomes "Ann sent 3".
    for (const auto &[name, value] : args) {
        text.replace(u'{' + name + u'}', value);
        text.replace(u'%' + name + u'%', value);
        const QRegularExpressionMatch match = valueIndex.match(name);
        if (match.hasMatch()) {
            const QString n = match.captured(1);
            for (const QString &letter : {QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("@")})
                text.replace(u'%' + n + u'$' + letter, value);
        }
        if (name == u"value1" && !value1)
            value1 = value;
    }
    // Runs after the loop so that an argument really named user or name wins over value1. Bare %s
    // and %d are not filled here, and text then falls back because of them.
    if (value1) {
        text.replace(QStringLiteral("{user}"), *value1);
        text.replace(QStringLiteral("{name}"), *value1);
        text.replace(QStringLiteral("%@"), *value1);
    }
    return text;
}

// Tells text that a pack string wants arguments the caller did not give. "%2$s", "%d" and
// "{value3}" match; "100%" does not.
bool hasUnresolvedPlaceholder(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%\\d+\\$[sd@]|%[sd@]|\\{(?:value\\d+|user|name)\\}"));
    return pattern.match(text).hasMatch();
}

bool isTraditionalChinese(const AppLocale &locale)
{
    // The region alone is enough, so zh with region TW counts as traditional even without a
    // script.
    const QString &region = locale.region();
    return locale.script() == u"Hant" || region == u"TW" || region == u"HK" || region == u"MO";
}

QStringList candidatePackIds(const AppLocale &locale)
{
    // The list runs from the most specific id to the general one, as packIdForLocale takes the
    // first that fits. Outside Chinese the region is ignored: pt with region BR gives just "pt".
    if (locale.language() != u"zh")
        return {locale.language().toLower()};
    if (isTraditionalChinese(locale))
        return {QStringLiteral("zh-hant"), QStringLiteral("zh-tw"), QStringLiteral("zh-hk"), QStringLiteral("zh")};
    return {QStringLiteral("zh-hans"), QStringLiteral("zh-cn"), QStringLiteral("zh")};
}

QJsonObject setOptionRequest(const QString &name, const QString &value)
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("setOption")},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("value"),
                        QJsonObject{{QStringLiteral("@type"), QStringLiteral("optionValueString")},
                                    {QStringLiteral("value"), value}}}};
}

QJsonObject localizationTargetInfoRequest()
{
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("getLocalizationTargetInfo")},
                       {QStringLiteral("only_local"), false}};
}

QJsonObject packStringsRequest(const QString &packId, const QStringList &packKeys)
{
    // TDLib reads an empty key list as a request for every string; packKeys is not empty, so the
    // answer stays limited to what the app uses.
    QJsonArray keys;
    for (const QString &key : packKeys)
        keys.append(key);
    return QJsonObject{{QStringLiteral("@type"), QStringLiteral("getLanguagePackStrings")},
                       {QStringLiteral("language_pack_id"), packId},
                       {QStringLiteral("keys"), keys}};
}

QString stateErrorText() { return QStringLiteral("TDLib client is not active yet"); }

} // namespace

const QString TelegramLanguageController::kPreferenceKey = QStringLiteral("telegram.language_pack_id");

TelegramLanguageController::TelegramLanguageController(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client)
{}

TelegramLanguageController::~TelegramLanguageController()
{
    if (g_shared == this)
        g_shared = nullptr;
}

TelegramLanguageController &TelegramLanguageController::shared()
{
    if (!g_shared) {
        g_shared = new TelegramLanguageController;
        // Texts read below this layer (message parsers, QML strings) follow the shared pack.
        TelegramTextSource::shared().install(g_shared, [](const QString &key, const AppStrings::Args &args) {
            // Reads the global at each call instead of capturing the object, so a call after its
            // destruction falls back to AppStrings.
            return g_shared ? g_shared->text(key, args) : AppStrings::t(key, args);
        });
        connect(g_shared, &TelegramLanguageController::changed, &TelegramTextSource::shared(),
                &TelegramTextSource::notifyChanged);
    }
    return *g_shared;
}

TelegramLanguageController *TelegramLanguageController::sharedIfCreated() { return g_shared; }

const QList<TelegramLanguagePackOption> &TelegramLanguageController::builtInGlossaryPacks()
{
    static const QList<TelegramLanguagePackOption> packs{
        {kHansGlossary, QStringLiteral("zh-hans"), QStringLiteral("Vesk Glossary"),
         QStringLiteral("简体中文（Vesk 术语）"), QStringLiteral("zh"), false, false},
        {kHantGlossary, QStringLiteral("zh-hant"), QStringLiteral("Vesk Glossary"),
         QStringLiteral("繁體中文（Vesk 術語）"), QStringLiteral("zh"), false, false},
    };
    return packs;
}

const QHash<QString, QHash<QString, QString>> &TelegramLanguageController::glossaries()
{
    // These entries are keyed by app key, not by pack key, and text looks here before the loaded
    // strings. That is how pinnedMessagesEmpty gets the glossary wording although packKeyMap has
    // it as well.
    static const QHash<QString, QHash<QString, QString>> all{
        {kHansGlossary,
         {{QStringLiteral("messageActionSetTodo"), QStringLiteral("置顶")},
          {QStringLiteral("messageActionUnsetTodo"), QStringLiteral("取消置顶")},
          {QStringLiteral("chatTodoSetSuccess"), QStringLiteral("已置顶")},
          {QStringLiteral("chatTodoUnsetSuccess"), QStringLiteral("已取消置顶")},
          {QStringLiteral("chatInfoPinnedHighlights"), QStringLiteral("置顶消息")},
          {QStringLiteral("pinnedMessagesEmpty"), QStringLiteral("暂无置顶消息")},
          {QStringLiteral("topicChatPinnedPrefix"), QStringLiteral("置顶 | ")}}},
        {kHantGlossary,
         {{QStringLiteral("messageActionSetTodo"), QStringLiteral("置頂")},
          {QStringLiteral("messageActionUnsetTodo"), QStringLiteral("取消置頂")},
          {QStringLiteral("chatTodoSetSuccess"), QStringLiteral("已置頂")},
          {QStringLiteral("chatTodoUnsetSuccess"), QStringLiteral("已取消置頂")},
          {QStringLiteral("chatInfoPinnedHighlights"), QStringLiteral("置頂訊息")},
          {QStringLiteral("pinnedMessagesEmpty"), QStringLiteral("暫無置頂訊息")},
          {QStringLiteral("topicChatPinnedPrefix"), QStringLiteral("置頂 | ")}}},
    };
    return all;
}

const QList<QPair<QString, QString>> &TelegramLanguageController::packKeyMap()
{
    // Pairs each app key with the Telegram pack key whose text it may show; an app key that is not
    // listed takes no text from loaded packs. Several app keys may share a pack key, as
    // sharedMediaVideos and sharedMediaPhotosAndVideos do with SharedMediaTab2.
    static const QList<QPair<QString, QString>> map{
        {QStringLiteral("channelsFileAttachment"), QStringLiteral("AttachDocument")},
        {QStringLiteral("chatInfoGroupMembers"), QStringLiteral("Members")},
        {QStringLiteral("chatJoinChannel"), QStringLiteral("ChannelJoin")},
        {QStringLiteral("chatJoinGroup"), QStringLiteral("JoinGroup")},
        {QStringLiteral("chatRequestToJoin"), QStringLiteral("RequestToJoin")},
        {QStringLiteral("chatSearchMessageResultLabel"), QStringLiteral("Message")},
        {QStringLiteral("chatSearchNoMessagesFound"), QStringLiteral("NoResult")},
        {QStringLiteral("chatVideoPlaceholder"), QStringLiteral("AttachVideo")},
        {QStringLiteral("composerAnimatedEmojiPreview"), QStringLiteral("AttachGif")},
        {QStringLiteral("composerAudio"), QStringLiteral("AttachMusic")},
        {QStringLiteral("composerImagePreview"), QStringLiteral("AttachPhoto")},
        {QStringLiteral("composerLocationPreview"), QStringLiteral("AttachLocation")},
        {QStringLiteral("composerVoicePreview"), QStringLiteral("AttachAudio")},
        {QStringLiteral("messageActionCopy"), QStringLiteral("Copy")},
        {QStringLiteral("messageActionEdit"), QStringLiteral("Edit")},
        {QStringLiteral("messageActionForward"), QStringLiteral("Forward")},
        {QStringLiteral("messageActionMultiSelect"), QStringLiteral("Select")},
        {QStringLiteral("messageActionQuote"), QStringLiteral("QuoteMessage")},
        {QStringLiteral("messageActionSelectText"), QStringLiteral("SelectText")},
        {QStringLiteral("messageActionSticker"), QStringLiteral("AttachSticker")},
        {QStringLiteral("messageActionTranslate"), QStringLiteral("TranslateMessage")},
        {QStringLiteral("messageBubbleForwardedFrom"), QStringLiteral("ForwardedFrom")},
        {QStringLiteral("pinnedMessagesEmpty"), QStringLiteral("NoPinnedMessages")},
        {QStringLiteral("pinnedMessagesSentBy"), QStringLiteral("SentBy")},
        {QStringLiteral("sharedMediaEmpty"), QStringLiteral("NoMedia")},
        {QStringLiteral("sharedMediaFilterAll"), QStringLiteral("AllMedia")},
        {QStringLiteral("sharedMediaFilterDownloaded"), QStringLiteral("Downloaded")},
        {QStringLiteral("sharedMediaFilterNotDownloaded"), QStringLiteral("NotDownloaded")},
        {QStringLiteral("sharedMediaLinks"), QStringLiteral("SharedLinksTab2")},
        {QStringLiteral("sharedMediaNoMatches"), QStringLiteral("NoResult")},
        {QStringLiteral("sharedMediaPhotosAndVideos"), QStringLiteral("SharedMediaTab2")},
        {QStringLiteral("sharedMediaVideos"), QStringLiteral("SharedMediaTab2")},
        {QStringLiteral("sharedMediaVoice"), QStringLiteral("AttachAudio")},
        {QStringLiteral("sharedMediaVoiceMessages"), QStringLiteral("VoiceMessages")},
        {QStringLiteral("topicPostContentFile"), QStringLiteral("AttachDocument")},
        {QStringLiteral("tdMessageAutoDeleteTimerChanged"), QStringLiteral("AutoDeleteTimerSet")},
        {QStringLiteral("tdMessageAutoDeleteTimerDisabled"), QStringLiteral("AutoDeleteTimerDisabled")},
        {QStringLiteral("tdMessageChecklist"), QStringLiteral("AttachChecklist")},
        {QStringLiteral("tdMessageContactCard"), QStringLiteral("AttachContact")},
        {QStringLiteral("tdMessageDice"), QStringLiteral("DiceInfo2")},
        {QStringLiteral("tdMessageExpiredPhoto"), QStringLiteral("AttachDestructingPhotoExpired")},
        {QStringLiteral("tdMessageExpiredVideo"), QStringLiteral("AttachDestructingVideoExpired")},
        {QStringLiteral("tdMessageForwardedStory"), QStringLiteral("ForwardedStory")},
        {QStringLiteral("tdMessageGame"), QStringLiteral("AttachGame")},
        {QStringLiteral("tdMessageGift"), QStringLiteral("ActionGift")},
        {QStringLiteral("tdMessageGiveaway"), QStringLiteral("BoostingGiveaway")},
        {QStringLiteral("tdMessageGroupCreated"), QStringLiteral("ActionCreateGroup")},
        {QStringLiteral("tdMessageGroupPhotoDeleted"), QStringLiteral("ActionRemovedPhoto")},
        {QStringLiteral("tdMessageGroupPhotoUpdated"), QStringLiteral("ActionChangedPhoto")},
        {QStringLiteral("tdMessageGroupVideoChatEnded"), QStringLiteral("VoipGroupVoiceChatEnded")},
        {QStringLiteral("tdMessageGroupVideoChatStarted"), QStringLiteral("VoipGroupVoiceChatStarted")},
        {QStringLiteral("tdMessageJoinedGroupByLink"), QStringLiteral("ActionInviteUser")},
        {QStringLiteral("tdMessageMemberLeftGroup"), QStringLiteral("ActionKickUser")},
        {QStringLiteral("tdMessageMessagePinned"), QStringLiteral("ActionPinnedText")},
        {QStringLiteral("tdMessageMusic"), QStringLiteral("AttachMusic")},
        {QStringLiteral("tdMessageNewMemberJoinedGroup"), QStringLiteral("ActionAddUser")},
        {QStringLiteral("tdMessageNoAudio"), QStringLiteral("NoAudioFiles")},
        {QStringLiteral("tdMessageNoFiles"), QStringLiteral("NoSharedFiles")},
        {QStringLiteral("tdMessageNoLinks"), QStringLiteral("NoSharedLinks")},
        {QStringLiteral("tdMessageNoMembers"), QStringLiteral("NoMembers")},
        {QStringLiteral("tdMessageNoPhotoVideo"), QStringLiteral("NoMedia")},
        {QStringLiteral("tdMessageNoStickers"), QStringLiteral("NoStickers")},
        {QStringLiteral("tdMessageNoVoice"), QStringLiteral("NoVoiceMessages")},
        {QStringLiteral("tdMessagePaidContent"), QStringLiteral("PaidMedia")},
        {QStringLiteral("tdMessagePhotoVideo"), QStringLiteral("SharedMediaTab2")},
        {QStringLiteral("tdMessagePoll"), QStringLiteral("Poll")},
        {QStringLiteral("tdMessageProduct"), QStringLiteral("PaymentInvoice")},
        {QStringLiteral("tdMessageSticker"), QStringLiteral("AttachSticker")},
        {QStringLiteral("tdMessageStickerPreview"), QStringLiteral("AttachSticker")},
        {QStringLiteral("tdMessageSubmission"), QStringLiteral("ActionSuggestedPost")},
        {QStringLiteral("tdMessageSystemMessage"), QStringLiteral("SystemMessage")},
        {QStringLiteral("tdMessageUnsupportedCurrentVersion"), QStringLiteral("UnsupportedAttachment")},
        {QStringLiteral("tdMessageUserJoinedTelegram"), QStringLiteral("NotificationContactJoined")},
        {QStringLiteral("tdMessageVideoCall"), QStringLiteral("CallMessageVideoIncoming")},
        {QStringLiteral("tdMessageVideoMessage"), QStringLiteral("AttachRound")},
        {QStringLiteral("tdMessageVoiceCall"), QStringLiteral("CallMessageIncoming")},
    };
    return map;
}

const QStringList &TelegramLanguageController::packKeys()
{
    // Built once, each pack key kept at its first place: AttachDocument appears twice in the map
    // and once here. The same list limits both the request to TDLib and the updates taken from it.
    static const QStringList keys = [] {
        QStringList list;
        for (const auto &[appKey, packKey] : packKeyMap()) {
            if (!list.contains(packKey))
                list.append(packKey);
        }
        return list;
    }();
    return keys;
}

TdClient &TelegramLanguageController::client() { return TdClient::given(m_client); }

void TelegramLanguageController::subscribe()
{
    if (m_updateRouter)
        return;
    m_updateRouter = &client().updates();
    m_updateSubscription = m_updateRouter->subscribe(this, {QStringLiteral("updateLanguagePackStrings")},
                                                     &TelegramLanguageController::handleTdUpdate);
}

QCoro::Task<> TelegramLanguageController::initialize(std::shared_ptr<Preferences> prefs)
{
    if (m_initialized)
        co_return;
    // Set before any wait, so a second call returns at once, even while the first refresh is still
    // running. The stored choice must be read before refresh, which picks the pack from it.
    // Without preferences the choice lasts only as long as this object.
    m_initialized = true;
    m_prefs = std::move(prefs);
    m_selectedPackId = m_prefs ? trimmedOrNone(m_prefs->getString(kPreferenceKey)) : std::nullopt;
    subscribe();
    co_await refresh();
}

QCoro::Task<> TelegramLanguageController::syncAppLocale(std::optional<AppLocale> locale)
{
    // Resolved first, so that two locales which map to the same app locale compare equal and cause
    // no reload.
    const std::optional<AppLocale> resolved
        = locale ? std::optional<AppLocale>(AppLocalizations::resolve(*locale)) : std::nullopt;
    if (resolved == m_appLocale)
        co_return;
    m_appLocale = resolved;
    // A pack chosen by the user outranks the locale; the new locale is kept for when that choice
    // is cleared.
    if (!m_selectedPackId)
        co_await refresh();
}

QCoro::Task<> TelegramLanguageController::setSelectedPack(std::optional<QString> packId)
{
    const std::optional<QString> id = trimmedOrNone(packId);
    if (id == m_selectedPackId)
        co_return;
    m_selectedPackId = id;
    // Stored before the refresh, so the choice outlives a refresh that fails. Until the new
    // strings are loaded, text goes on answering from the previous ones.
    if (m_prefs) {
        if (id)
            m_prefs->setString(kPreferenceKey, *id);
        else
            m_prefs->remove(kPreferenceKey);
    }
    co_await refresh();
}

QCoro::Task<> TelegramLanguageController::refresh()
{
    if (!m_initialized)
        co_return;
    // A call during a running refresh only leaves a mark and returns without waiting. Calls that
    // arrive during one pass share a single further pass, which reads the latest selection and
    // locale.
    if (m_isLoading) {
        m_refreshQueued = true;
        co_return;
    }
    // This object may be destroyed during each wait, so self is tested before members are used
    // again.
    QPointer<TelegramLanguageController> self(this);
    do {
        m_refreshQueued = false;
        m_isLoading = true;
        m_lastError.reset();
        emit changed();
        try {
            co_await applyLocalizationTarget();
            if (!self)
                co_return;
            co_await loadAvailablePacks();
            if (!self)
                co_return;
            // Chosen after the packs are listed, because packIdForLocale searches them. The local
            // copy keeps the id that is applied, loaded and recorded the same, even if the
            // selection changes during a wait.
            const QString packId = m_selectedPackId ? *m_selectedPackId : packIdForLocale(m_appLocale);
            co_await applyPack(packId);
            if (!self)
                co_return;
            co_await loadStringsForPack(packId);
            if (!self)
                co_return;
            // Recorded only when the strings are there, so a failure before this point leaves the
            // previous pack's texts in use.
            m_appliedPackId = packId;
            m_retryAttempt = 0;
            cancelRetry();
        } catch (const TimeoutError &) {
            if (!self)
                co_return;
            // A timeout is retried and not reported in m_lastError. The two option requests
            // swallow their own timeouts, so it comes from listing the packs or fetching strings.
            scheduleRetry();
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            m_lastError = failureText(error);
            qCWarning(lcLanguagePacks) << "language pack refresh failed:" << *m_lastError;
        }
        m_isLoading = false;
        emit changed();
    } while (m_refreshQueued);
}

// Clearing the router makes a second call harmless. A refresh already under way is not stopped,
// and initialize does not subscribe again afterwards because m_initialized stays set.
void TelegramLanguageController::dispose()
{
    cancelRetry();
    if (m_updateRouter)
        m_updateRouter->unsubscribe(m_updateSubscription);
    m_updateRouter = nullptr;
    m_updateSubscription = 0;
}

QCoro::Task<QJsonObject> TelegramLanguageController::query(QJsonObject request)
{
    // The wait for the client has its own bound and does not count against m_queryTimeLimit, which
    // starts with the request.
    co_await waitForTdClient();
    co_return co_await withinTimeLimit(client().query(std::move(request)), m_queryTimeLimit,
                                       QString::fromLatin1("TDLib did not answer in time"), LimitClock::Wall);
}

QCoro::Task<> TelegramLanguageController::waitForTdClient()
{
    QPointer<TelegramLanguageController> self(this);
    // Checks every 250 ms, 40 times, so it gives up after about 10 seconds.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (client().activeClientId() != 0)
            co_return;
        co_await Clock::shared().sleep(std::chrono::milliseconds(250));
        // Throwing instead of returning keeps query from going on to use members of a destroyed
        // object.
        if (!self)
            throw StateError(stateErrorText());
    }
    if (client().activeClientId() != 0)
        co_return;
    throw StateError(stateErrorText());
}

QCoro::Task<> TelegramLanguageController::applyLocalizationTarget()
{
    // TDLib lists packs and strings for the target set here, so this must come before
    // loadAvailablePacks. A timeout is ignored and the refresh goes on; any other error ends the
    // pass.
    try {
        QJsonObject request
            = setOptionRequest(QString::fromLatin1("localization_target"), QString::fromLatin1("macos"));
        const QJsonObject answer = co_await query(std::move(request));
        Q_UNUSED(answer);
    } catch (const TimeoutError &) {}
}

QCoro::Task<> TelegramLanguageController::loadAvailablePacks()
{
    // The built-in packs are in place before the wait, so they can be offered even when the query
    // throws.
    m_packs = builtInGlossaryPacks();
    QJsonObject request = localizationTargetInfoRequest();
    const QJsonObject info = co_await query(std::move(request));
    QList<TelegramLanguagePackOption> offered;
    for (const QJsonValue &value : info.value(QLatin1String("language_packs")).toArray()) {
        if (!value.isObject())
            continue;
        TelegramLanguagePackOption option = TelegramLanguagePackOption::fromJson(value.toObject());
        if (!option.id.isEmpty() && !option.isBeta)
            offered.append(std::move(option));
    }
    // Official packs come first, then names decide without regard to case; the stable sort keeps
    // TDLib's order for equal names. The glossaries are added afterwards and so stay in front.
    std::stable_sort(offered.begin(), offered.end(), [](const auto &a, const auto &b) {
        if (a.isOfficial != b.isOfficial)
            return a.isOfficial;
        return a.displayName().toLower() < b.displayName().toLower();
    });
    m_packs = builtInGlossaryPacks() + offered;
}

QString TelegramLanguageController::packIdForLocale(const std::optional<AppLocale> &locale) const
{
    const AppLocale resolved = locale ? *locale : AppLocalizations::resolve(LocalizationScope::systemLocale());
    const QStringList candidates = candidatePackIds(resolved);
    // An exact id match for any candidate is tried before the looser pass below.
    for (const QString &candidate : candidates) {
        if (packWithId(candidate))
            return candidate;
    }
    // A traditional-Chinese locale looks at the traditional glossary before the simplified one.
    QList<const TelegramLanguagePackOption *> ordered;
    for (const TelegramLanguagePackOption &pack : m_packs)
        ordered.append(&pack);
    if (resolved.language() == u"zh" && isTraditionalChinese(resolved)) {
        std::stable_partition(ordered.begin(), ordered.end(),
                              [](const TelegramLanguagePackOption *pack) { return pack->id == kHantGlossary; });
    }
    // The candidates form the outer loop, so a more specific one wins over a pack's place in the
    // list. Comparing plural codes lets a pack with code zh serve a Chinese locale when no
    // candidate id is offered.
    for (const QString &candidate : candidates) {
        const QString wanted = candidate.toLower();
        for (const TelegramLanguagePackOption *pack : ordered) {
            if (pack->id.toLower() == wanted || pack->pluralCode.toLower() == wanted)
                return pack->id;
        }
    }
    return QStringLiteral("en");
}

// The pointer leads into m_packs and is void once loadAvailablePacks assigns a new list, so it
// must not be kept across a co_await.
const TelegramLanguagePackOption *TelegramLanguageController::packWithId(const QString &id) const
{
    for (const TelegramLanguagePackOption &pack : m_packs) {
        if (pack.id == id)
            return &pack;
    }
    return nullptr;
}

QCoro::Task<> TelegramLanguageController::applyPack(QString packId)
{
    // TDLib does not know the glossary ids, so its language_pack_id option is left as it is.
    if (glossaries().contains(packId))
        co_return;
    try {
        QJsonObject request = setOptionRequest(QString::fromLatin1("language_pack_id"), packId);
        const QJsonObject answer = co_await query(std::move(request));
        Q_UNUSED(answer);
    } catch (const TimeoutError &) {}
}

QCoro::Task<> TelegramLanguageController::loadStringsForPack(QString packId)
{
    QPointer<TelegramLanguageController> self(this);
    QHash<QString, QString> strings;
    // For a glossary, the strings of its base pack fill the keys that the glossary itself does not
    // word. Failing to get them is only logged, since the glossary texts are built in.
    if (glossaries().contains(packId)) {
        QString base;
        for (const TelegramLanguagePackOption &pack : builtInGlossaryPacks()) {
            if (pack.id == packId)
                base = pack.baseLanguagePackId.trimmed();
        }
        if (!base.isEmpty()) {
            try {
                strings = co_await fetchPackStrings(base);
            } catch (const std::exception &error) {
                qCWarning(lcLanguagePacks) << "glossary base strings not loaded:" << failureText(error);
                strings.clear();
            }
        }
    } else {
        const TelegramLanguagePackOption *pack = packWithId(packId);
        const QString base = pack ? pack->baseLanguagePackId.trimmed() : QString();
        if (!base.isEmpty())
            strings = co_await fetchPackStrings(base);
        if (!self)
            co_return;
        // The pack's own strings go in second and overwrite the base ones; keys it lacks keep the
        // base text. A failure of either request reaches refresh.
        const QHash<QString, QString> own = co_await fetchPackStrings(packId);
        for (auto it = own.begin(); it != own.end(); ++it)
            strings.insert(it.key(), it.value());
    }
    if (!self)
        co_return;
    // The table is swapped in one step, so until now text has answered from the previous strings.
    m_loadedStrings = std::move(strings);
}

QCoro::Task<QHash<QString, QString>> TelegramLanguageController::fetchPackStrings(QString packId)
{
    QJsonObject request = packStringsRequest(packId, packKeys());
    const QJsonObject answer = co_await query(std::move(request));
    QHash<QString, QString> strings;
    for (const QJsonValue &value : answer.value(QLatin1String("strings")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue key = entry.value(QLatin1String("key"));
        if (!key.isString())
            continue;
        if (const std::optional<QString> text = packStringValue(entry.value(QLatin1String("value"))))
            strings.insert(key.toString(), *text);
    }
    co_return strings;
}

void TelegramLanguageController::scheduleRetry()
{
    // One timer at a time: a timeout during a pending retry leaves that one and its delay alone.
    if (m_retryPending)
        return;
    using namespace std::chrono_literals;
    // The first retry waits 15 s, the second 45 s and later ones 120 s, until a successful refresh
    // sets the count back to 0.
    const std::chrono::milliseconds delay = m_retryAttempt <= 0 ? 15s : m_retryAttempt == 1 ? 45s : 120s;
    ++m_retryAttempt;
    m_retryPending = true;
    // A sleep is not called off, so a woken retry compares its number. Schedule gives 1, cancel 2
    // and a new schedule 3; the first sleeper then finds a pending retry but 3 instead of 1, and
    // ends.
    const int generation = ++m_retryGeneration;
    emit retryScheduled(delay);
    QPointer<TelegramLanguageController> self(this);
    // The values are passed as parameters, which are kept in the coroutine's frame. Captures would
    // belong to the temporary lambda, which is gone after this statement while the coroutine still
    // sleeps.
    [](QPointer<TelegramLanguageController> self, std::chrono::milliseconds delay, int generation) -> QCoro::Task<> {
        co_await Clock::shared().sleep(delay);
        if (!self || !self->m_retryPending || self->m_retryGeneration != generation)
            co_return;
        // Cleared before the refresh, or another timeout in it could not schedule the next retry.
        self->m_retryPending = false;
        co_await self->refresh();
    }(self, delay, generation);
}

void TelegramLanguageController::cancelRetry()
{
    m_retryPending = false;
    ++m_retryGeneration;
}

void TelegramLanguageController::handleTdUpdate(const QJsonObject &update)
{
    // Updates before the first applied pack are dropped; the refresh that applies one loads its
    // strings in full.
    if (typeOf(update) != u"updateLanguagePackStrings" || !m_appliedPackId)
        return;
    const QString packId = update.value(QLatin1String("language_pack_id")).toString();
    bool accepted = packId == *m_appliedPackId;
    // Changes to the base pack matter too, as its strings are part of the table. For an applied
    // glossary, whose id TDLib does not know, this is the branch that lets updates in.
    if (!accepted) {
        const TelegramLanguagePackOption *applied = packWithId(*m_appliedPackId);
        accepted = applied && !applied->baseLanguagePackId.isEmpty() && applied->baseLanguagePackId == packId;
    }
    if (!accepted)
        return;
    const QJsonArray strings = update.value(QLatin1String("strings")).toArray();
    // TDLib sends an empty list when all strings of the pack have changed, so everything is loaded
    // again.
    if (strings.isEmpty()) {
        refresh();
        return;
    }
    bool changedAny = false;
    for (const QJsonValue &value : strings) {
        const QJsonObject entry = value.toObject();
        const QJsonValue key = entry.value(QLatin1String("key"));
        if (!key.isString() || !packKeys().contains(key.toString()))
            continue;
        // A value without text, such as a deleted string, removes the entry, so text falls back
        // instead of showing the old wording.
        if (const std::optional<QString> text = packStringValue(entry.value(QLatin1String("value"))))
            m_loadedStrings.insert(key.toString(), *text);
        else
            m_loadedStrings.remove(key.toString());
        changedAny = true;
    }
    if (changedAny)
        emit changed();
}

QString TelegramLanguageController::text(const QString &key, const AppStrings::Args &args) const
{
    // Both sources go through this: a pack text with a placeholder left over is given up for the
    // app's own string, which gets the same arguments.
    auto resolvedOrFallback = [&](const QString &packText) {
        const QString filled = interpolate(packText, args);
        return hasUnresolvedPlaceholder(filled) ? AppStrings::t(key, args) : filled;
    };
    if (m_appliedPackId) {
        const auto glossary = glossaries().constFind(*m_appliedPackId);
        if (glossary != glossaries().constEnd()) {
            const QString found = glossary->value(key);
            if (!found.trimmed().isEmpty())
                return resolvedOrFallback(found);
        }
    }
    static const QHash<QString, QString> appToPack = [] {
        QHash<QString, QString> map;
        for (const auto &[appKey, packKey] : packKeyMap())
            map.insert(appKey, packKey);
        return map;
    }();
    const auto packKey = appToPack.constFind(key);
    if (packKey != appToPack.constEnd()) {
        const QString loaded = m_loadedStrings.value(*packKey);
        if (!loaded.trimmed().isEmpty())
            return resolvedOrFallback(loaded);
    }
    return AppStrings::t(key, args);
}
