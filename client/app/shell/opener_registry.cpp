/*
 * Routes requests to open a place to JavaScript functions registered through setTarget(). Requests
 * end in invoke(), which calls the entry's function and judges its answer; open() adds the
 * fallback toast. Where a request passes through the MessageOpener callbacks, a RequestScope first
 * stores its screen item and chat id in m_context and m_chatId, which openFrom() and the callbacks
 * read. Links take another path: openLink() and openIncomingLinks() start the shared LinkHandler,
 * whose RegistryLinkOpener leads back into invoke(). A target must be registered before its
 * request arrives, or the request counts as not handled.
 */
#include "opener_registry.h"

#include "chat/conversation/chat_request.h"
#include "chat/conversation/forward_options.h"
#include "chat/conversation/message_menu_actions.h"
#include "chat/links/incoming_links.h"
#include "chat/links/link_context.h"
#include "chat/links/link_handler.h"
#include "chat/links/link_opener.h"
#include "components/client_context.h"
#include "components/toast.h"
#include "l10n/app_strings.h"

#include <QCoro/QCoroSignal>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QQmlEngine>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcOpeners, "vesk.app.openers")

namespace {

// An absent value becomes a QVariant holding nullptr, which reaches the target as JavaScript null;
// an empty QVariant would arrive as undefined.
QVariant nullable(std::optional<qint64> value) { return value ? QVariant(*value) : QVariant::fromValue(nullptr); }

// The parameters are taken by value so that they live in the coroutine frame. References to the
// caller's strings would dangle after the first suspension, because callers detach the task and
// return.
QCoro::Task<> runLink(std::shared_ptr<LinkHandler> handler, std::shared_ptr<LinkContext> context, QString link,
                      QString shownText)
{
    // The handler lives as long as the link is being handled, even past an account switch.
    co_await handler->openLink(std::move(context), std::move(link), std::move(shownText));
}

} // namespace

// The link handler's places, answered by the registry's entries.
class RegistryLinkOpener : public LinkOpener {
public:
    explicit RegistryLinkOpener(OpenerRegistry *registry) : m_registry(registry) {}

    bool isMounted() const override { return m_registry && m_registry->isMounted(); }
    bool openChat(qint64 chatId, const QString &title, std::optional<qint64> focusMessageId) override
    {
        return call(OpenerRegistry::Chat, {chatId, title, nullable(focusMessageId)});
    }
    bool openSearch() override { return call(OpenerRegistry::Search, {}); }
    // The id travels as text because a JavaScript number is exact only up to 2^53:
    // 9007199254740993 would arrive as 9007199254740992.
    bool openStickerSet(qint64 setId) override { return call(OpenerRegistry::StickerSet, {QString::number(setId)}); }
    bool popToRoot() override { return call(OpenerRegistry::Root, {}); }
    QCoro::Task<ChatPick> pickChat(QString titleKey) override;
    QCoro::Task<bool> openProxySettings(bool addForm) override
    {
        co_return call(OpenerRegistry::ProxySettings, {addForm});
    }
    QCoro::Task<bool> openMiniAppFromWebAppLink(QString botUsername, QString startParameter, QString shortName) override
    {
        co_return call(OpenerRegistry::MiniAppLink, {botUsername, startParameter, shortName});
    }
    QCoro::Task<bool> openMiniAppFromMainWebAppLink(QString botUsername, QString startParameter) override
    {
        co_return call(OpenerRegistry::MiniAppLink, {botUsername, startParameter, QString()});
    }

private:
    // Without a target the link handler says that the link cannot be opened here.
    bool call(OpenerRegistry::Target target, const QVariantList &arguments)
    {
        if (!m_registry)
            return false;
        bool handled = false;
        m_registry->invoke(target, m_registry->contextItem(), arguments, &handled);
        return handled;
    }

    // Becomes null when the registry is destroyed, which can happen while a running link still
    // holds the handler; call() and pickChat() then report that nothing was opened.
    QPointer<OpenerRegistry> m_registry;
};

// Asks the ChatPicker target for a ChatPickerModel, then suspends until that model reports an end.
// A target that answers with anything else gives the default ChatPick at once.
QCoro::Task<LinkOpener::ChatPick> RegistryLinkOpener::pickChat(QString titleKey)
{
    if (!m_registry)
        co_return ChatPick{};
    bool handled = false;
    const QJSValue answer
        = m_registry->invoke(OpenerRegistry::ChatPicker, m_registry->contextItem(), {titleKey}, &handled);
    QPointer<ChatPickerModel> picker = qobject_cast<ChatPickerModel *>(answer.toQObject());
    if (!handled || !picker)
        co_return ChatPick{};
    // The chat id stays empty unless chatPicked fires, so a dismissed picker differs from one that
    // could not be shown.
    ChatPick pick{true, std::nullopt};
    // Whichever comes first: a pick, a dismissal, or the page going away.
    ChatPickWait wait;
    // The wait object is the receiver, so these connections end with it and the references to the
    // two locals cannot be used afterwards. The chat id is stored before ended() is emitted,
    // because that signal lets the coroutine go on and return the pick.
    QObject::connect(picker, &ChatPickerModel::chatPicked, &wait,
                     [&pick, &wait](qint64 chatId, const QString &, bool, bool) {
                         pick.chatId = chatId;
                         emit wait.ended();
                     });
    QObject::connect(picker, &ChatPickerModel::cancelled, &wait, &ChatPickWait::ended);
    QObject::connect(picker, &QObject::destroyed, &wait, &ChatPickWait::ended);
    co_await qCoro(&wait, &ChatPickWait::ended);
    co_return pick;
}

OpenerRegistry::OpenerRegistry(QObject *parent) : OpenerRegistry(nullptr, parent) {}

OpenerRegistry::OpenerRegistry(TdClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    LinkHandler::Options options;
    // May be null here; openLink() and openIncomingLinks() set the current client again before
    // they start a link.
    options.client = client;
    options.opener = std::make_shared<RegistryLinkOpener>(this);
    m_links = std::make_shared<LinkHandler>(std::move(options));
}

OpenerRegistry::~OpenerRegistry() = default;

// The engine's client is looked up on each call and not stored, so the registry follows a change
// of it.
TdClient *OpenerRegistry::client() const { return m_client ? m_client : ClientContext::of(this); }

void OpenerRegistry::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    // Links handed over from outside open once the registry has a view and its targets.
    IncomingLinks &incoming = IncomingLinks::shared();
    // Dropping the old connection first keeps a change from one view to another from connecting
    // twice, which would run the slot twice per arrival. With a null view the registry stays
    // disconnected.
    disconnect(&incoming, nullptr, this, nullptr);
    if (view) {
        connect(&incoming, &IncomingLinks::arrived, this, &OpenerRegistry::openIncomingLinks, Qt::QueuedConnection);
        // Links that arrived before this view was set will not signal again, so one pass is queued
        // for them. Queuing lets the current call finish, and with it target registration done in
        // the same turn of the event loop.
        QMetaObject::invokeMethod(this, &OpenerRegistry::openIncomingLinks, Qt::QueuedConnection);
    }
}

void OpenerRegistry::openIncomingLinks()
{
    // The view can vanish between queuing and this call. Returning before takeAll() leaves the
    // links where they are for a later view.
    if (!m_view)
        return;
    const QStringList links = IncomingLinks::shared().takeAll();
    if (!links.isEmpty())
        qCInfo(lcOpeners) << "opening" << links.size() << "link(s) handed to the program";
    m_links->setClient(client());
    for (const QString &link : links) {
        // Each link gets its own context, so marking it as coming from outside does not affect
        // links the user taps in a screen.
        std::shared_ptr<LinkContext> context = ItemLinkContext::of(m_view);
        context->setFromOutside(true);
        detachTask(runLink(m_links, std::move(context), link, {}));
    }
}

void OpenerRegistry::setTarget(int target, const QJSValue &open)
{
    // kTargetCount is derived from ForumBrowser. An entry added to the enum after that one is
    // refused here and in open() until the constant is changed too.
    if (target < 0 || target >= kTargetCount)
        return;
    if (open.isCallable())
        m_targets.insert(target, open);
    else
        m_targets.remove(target);
}

bool OpenerRegistry::hasTarget(int target) const { return m_targets.contains(target); }

QString OpenerRegistry::fallbackKey(Target target)
{
    // The keys fall into three groups: mini apps, the places a link can lead to, and the rest. A
    // new entry that links can reach needs its own case, or it gets the general text; Call, for
    // example, takes the default.
    switch (target) {
    case MiniApp:
    case MiniAppLink:
    case MiniAppReplyKeyboard:
        return QStringLiteral("miniAppOpenFailed");
    case Chat:
    case Search:
    case StickerSet:
    case ChatPicker:
    case ProxySettings:
    case Root:
        return QStringLiteral("linkHandlerUnsupportedTelegramLink");
    default:
        return QStringLiteral("composerFeatureUnavailable");
    }
}

QString OpenerRegistry::targetName(Target target)
{
    return QString::fromLatin1(QMetaEnum::fromType<Target>().valueToKey(target));
}

int OpenerRegistry::targetNamed(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<Target>().keyToValue(name.toLatin1().constData(), &ok);
    return ok ? value : -1;
}

bool OpenerRegistry::isMounted() const { return m_view && m_view->window(); }

// m_context is set only while a RequestScope is alive, so outside one this is the view, and it is
// null when there is no view either.
QQuickItem *OpenerRegistry::contextItem() const { return m_context ? m_context.data() : m_view.data(); }

QJSValue OpenerRegistry::invoke(Target target, QQuickItem *context, const QVariantList &arguments, bool *handled)
{
    *handled = false;
    // This is a copy, so a target that replaces or removes its own entry during the call does not
    // pull the function away from under it.
    const QJSValue open = m_targets.value(target);
    // Null when no QML engine knows this object; the entry then counts as not handled, even with a
    // function registered.
    QJSEngine *engine = qjsEngine(this);
    QJSValue answer;
    if (open.isCallable() && engine) {
        QJSValueList values{engine->toScriptValue(QVariant::fromValue<QObject *>(context ? context : m_view.data()))};
        for (const QVariant &argument : arguments)
            values << engine->toScriptValue(argument);
        answer = QJSValue(open).call(values);
        // Only a thrown error or a literal false means not handled. A function that returns
        // nothing answers undefined and counts as handled, and so do 0 and null.
        if (answer.isError())
            qCWarning(lcOpeners) << "the target of" << targetName(target) << "failed:" << answer.toString();
        else
            *handled = !(answer.isBool() && !answer.toBool());
    }
    qCInfo(lcOpeners).noquote() << "open" << targetName(target) << (*handled ? "" : "(no target)");
    emit opened(target, *handled);
    return answer;
}

bool OpenerRegistry::open(int target, QQuickItem *context, const QVariantList &arguments)
{
    if (target < 0 || target >= kTargetCount)
        return false;
    bool handled = false;
    invoke(Target(target), context, arguments, &handled);
    if (!handled) {
        // The view stands in only for a null context. A context item that has left its window gets
        // no toast, and the caller learns of the failure from the return value alone.
        QQuickItem *item = context ? context : m_view.data();
        if (item && item->window())
            showToast(item, fallbackKey(Target(target)));
    }
    return handled;
}

// Serves the MessageOpener overrides, whose signatures carry no screen item.
bool OpenerRegistry::openFrom(Target target, const QVariantList &arguments)
{
    return open(target, contextItem(), arguments);
}

void OpenerRegistry::openLink(QQuickItem *context, const QString &link, const QString &shownText)
{
    QQuickItem *item = context ? context : m_view.data();
    if (link.trimmed().isEmpty() || !item)
        return;
    qCInfo(lcOpeners) << "open a link";
    m_links->setClient(client());
    // The task is detached, so this returns before the link has been dealt with; runLink() holds
    // its own share of the handler meanwhile.
    detachTask(runLink(m_links, ItemLinkContext::of(item), link, shownText));
}

namespace {

// The screen and chat of one request, for the transcript rules' callbacks.
class RequestScope {
public:
    // Binds to the registry's own fields and copies their old values before the body overwrites
    // them. Nested requests therefore unwind in order: a request for chat 9 made inside one for
    // chat 5 sets 9, then puts 5 back.
    RequestScope(QPointer<QQuickItem> &context, qint64 &chatId, QQuickItem *item, qint64 id)
        : m_context(context),
          m_chatId(chatId),
          m_oldContext(context),
          m_oldChatId(chatId)
    {
        m_context = item;
        m_chatId = id;
    }
    ~RequestScope()
    {
        // The old item is held weakly, so if it was destroyed meanwhile this restores null and
        // contextItem() falls back to the view.
        m_context = m_oldContext;
        m_chatId = m_oldChatId;
    }
    // A copy would restore the old values a second time, possibly over those of a newer request.
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;

private:
    QPointer<QQuickItem> &m_context;
    qint64 &m_chatId;
    QPointer<QQuickItem> m_oldContext;
    qint64 m_oldChatId;
};

} // namespace

// The values are given by position, so their order must match the fields of OpenerChat. Callers
// check chat for null first.
OpenerChat OpenerRegistry::openerChat(ChatViewModel *chat) const
{
    return OpenerChat{chat->chatId(),    chat->peerUserId(), chat->isGroupOrChannel(), chat->isBot(), chat->myUserId(),
                      chat->selfLabel(), chat->title()};
}

void OpenerRegistry::openImage(QQuickItem *context, ChatViewModel *chat, qint64 messageId)
{
    const ChatMessagePtr message = chat ? chat->messageById(messageId) : nullptr;
    if (!message)
        return;
    // Must stay alive across the calls below: openImages() takes the chat id from m_chatId and the
    // screen item from m_context.
    RequestScope scope(m_context, m_chatId, context, chat->chatId());
    if (!message->isPhoto() || !message->image) {
        // An animation, a document's picture: the viewer shows it alone.
        openImages({message}, 0);
        return;
    }
    TranscriptOpeners(this, nullptr, {}).openImage(chat->visibleMessages(), message);
}

void OpenerRegistry::playVideo(QQuickItem *context, ChatViewModel *chat, qint64 messageId, bool muted)
{
    const ChatMessagePtr message = chat ? chat->messageById(messageId) : nullptr;
    if (!message)
        return;
    RequestScope scope(m_context, m_chatId, context, chat->chatId());
    TranscriptOpeners(this, nullptr, {}).playVideo(message, muted);
}

void OpenerRegistry::openSticker(QQuickItem *context, ChatViewModel *chat, qint64 messageId)
{
    const ChatMessagePtr message = chat ? chat->messageById(messageId) : nullptr;
    if (!message)
        return;
    RequestScope scope(m_context, m_chatId, context, chat->chatId());
    TranscriptOpeners(this, nullptr, {}).openSticker(message);
}

void OpenerRegistry::openPinnedMedia(QQuickItem *context, PinnedMessagesModel *pinned, qint64 messageId)
{
    const ChatMessagePtr message = pinned ? pinned->message(messageId) : nullptr;
    if (!message)
        return;
    RequestScope scope(m_context, m_chatId, context, pinned->chatId());
    // The video is tested first because a video message can also carry an image, which playVideo()
    // passes on as the thumbnail. The other order would open that thumbnail as a picture.
    if (message->video)
        playVideo(message, false);
    else if (message->image)
        openImages({message}, 0);
}

void OpenerRegistry::openLocation(QQuickItem *context, ChatViewModel *chat, qint64 messageId)
{
    const ChatMessagePtr message = chat ? chat->messageById(messageId) : nullptr;
    if (!message || !message->location)
        return;
    const MessageLocation &place = *message->location;
    // The item and chat id are passed directly, so no RequestScope is needed. A missing title or
    // address arrives as an empty string.
    open(Location, context,
         {chat->chatId(), messageId,
          QVariantMap{{QStringLiteral("latitude"), place.latitude},
                      {QStringLiteral("longitude"), place.longitude},
                      {QStringLiteral("title"), place.title.value_or(QString())},
                      {QStringLiteral("address"), place.address.value_or(QString())}}});
}

void OpenerRegistry::openSenderProfile(QQuickItem *context, ChatViewModel *chat, qint64 messageId)
{
    const ChatMessagePtr message = chat ? chat->messageById(messageId) : nullptr;
    if (!message)
        return;
    RequestScope scope(m_context, m_chatId, context, chat->chatId());
    TranscriptOpeners(this, nullptr, {}).openSenderProfile(openerChat(chat), *message);
}

void OpenerRegistry::startCall(QQuickItem *context, ChatViewModel *chat, bool video)
{
    if (!chat)
        return;
    RequestScope scope(m_context, m_chatId, context, chat->chatId());
    TranscriptOpeners(this, nullptr, {}).startCall(openerChat(chat), video);
}

void OpenerRegistry::messageAction(QQuickItem *context, ChatViewModel *chat, int action, qint64 messageId)
{
    const ChatMessagePtr message = chat ? chat->messageById(messageId) : nullptr;
    if (!message)
        return;
    const QVariantList ids{chat->chatId(), messageId};
    switch (MessageAction(action)) {
    case MessageAction::viewStickerSet:
        // A missing or zero set id opens nothing and shows no toast.
        if (message->stickerSetId && *message->stickerSetId != 0)
            open(StickerSet, context, {QString::number(*message->stickerSetId)});
        return;
    case MessageAction::saveSticker:
        if (!message->stickerFileId)
            return;
        chat->saveFavoriteSticker(*message->stickerFileId);
        showToast(context, QStringLiteral("chatStickerAddSuccess"));
        return;
    case MessageAction::readLater:
        open(ReadLater, context, ids);
        return;
    case MessageAction::addToPlaylist:
        open(Playlist, context, ids);
        return;
    case MessageAction::saveToDevice:
        // File id 0 tells the target that the message has no image of its own.
        open(SaveImage, context, ids + QVariantList{message->image ? message->image->id : 0});
        return;
    case MessageAction::playMuted:
        playVideo(context, chat, messageId, true);
        return;
    default:
        qCWarning(lcOpeners) << "no place for the message action" << action;
        showToast(context, QStringLiteral("composerFeatureUnavailable"));
        return;
    }
}

void OpenerRegistry::forwardMessage(QQuickItem *context, qint64 chatId, qint64 messageId)
{
    bool handled = false;
    // Uses invoke() and not open() because the answer, the picker itself, is needed; the fallback
    // toast is therefore shown by hand below.
    auto *picker = qobject_cast<ChatPickerModel *>(
        invoke(ChatPicker, context, {QStringLiteral("chatForwardToTitle")}, &handled).toQObject());
    if (!handled || !picker) {
        showToast(context, fallbackKey(ChatPicker));
        return;
    }
    picker->setShowForwardOptions(true);
    QPointer<QQuickItem> place(context);
    TdClient *forwarder = client();
    // The connection is single-shot, so one picker forwards the message once even if it reports
    // more picks.
    connect(
        picker, &ChatPickerModel::chatPicked, this,
        [place, forwarder, chatId, messageId](qint64 target, const QString &title, bool removeCaption,
                                              bool removeSender) {
            const QString done
                = AppStrings::t(QStringLiteral("chatForwardedToName"), {{QStringLiteral("value1"), title}});
            // This coroutine lambda captures nothing and takes its data as parameters, which are
            // copied into the coroutine frame. Captures would live in the temporary lambda object,
            // which is gone once the forward suspends.
            [](QPointer<QQuickItem> place, TdClient *forwarder, qint64 chatId, QList<qint64> ids, qint64 target,
               QString done, ForwardOptions options) -> QCoro::Task<> {
                QString text = done;
                try {
                    co_await Forwarding::forwardMessagesWithOptions(forwarder, chatId, ids, options, target);
                } catch (const std::exception &error) {
                    text = Forwarding::forwardFailureText(error);
                }
                // The screen may have closed while the forward was running; the outcome then goes
                // unshown.
                if (place)
                    showToast(place, text);
            }(place, forwarder, chatId, QList<qint64>{messageId}, target, done,
                                                     ForwardOptions{removeCaption, removeSender});
        },
        Qt::SingleShotConnection);
}

ChatPickerModel *OpenerRegistry::makeChatPicker(const QString &titleKey)
{
    auto *picker = new ChatPickerModel(client());
    picker->setTitleKey(titleKey);
    // The picker has no parent, so the JavaScript engine deletes it once nothing refers to it.
    // That is one reason pickChat() also waits for destroyed.
    QQmlEngine::setObjectOwnership(picker, QQmlEngine::JavaScriptOwnership);
    return picker;
}

// Builds two parallel lists, so start indexes both: for messages 11 and 12 with start 1, the
// viewer begins at 12 and its image entry. The pointers must not be null, and a message without an
// image keeps its slot with file id 0.
void OpenerRegistry::openImages(QList<ChatMessagePtr> photos, int start)
{
    QVariantList ids;
    QVariantList images;
    for (const ChatMessagePtr &photo : photos) {
        ids << photo->id;
        const TdFileRef *image = photo->image ? &*photo->image : nullptr;
        images << QVariantMap{
            {QStringLiteral("fileId"), image ? image->id : 0},
            {QStringLiteral("miniThumbnail"), image ? image->miniThumb.value_or(QByteArray()) : QByteArray()}};
    }
    openFrom(ImageViewer, {m_chatId, ids, start, images});
}

void OpenerRegistry::openSticker(ChatMessagePtr message)
{
    if (!message)
        return;
    // Absent files are sent as 0 and an absent set as empty text, so the target finds the same
    // four keys for any sticker.
    const QVariantMap sticker{
        {QStringLiteral("animatedFileId"), message->animatedSticker ? message->animatedSticker->id : 0},
        {QStringLiteral("videoFileId"), message->videoSticker ? message->videoSticker->id : 0},
        {QStringLiteral("imageFileId"), message->image ? message->image->id : 0},
        {QStringLiteral("setId"),
         message->stickerSetId && *message->stickerSetId != 0 ? QString::number(*message->stickerSetId) : QString()}};
    openFrom(Sticker, {sticker});
}

void OpenerRegistry::playVideo(ChatMessagePtr message, bool muted)
{
    if (!message)
        return;
    // The player's files and the picture's size, so that it opens without asking again.
    const QVariantMap video{{QStringLiteral("fileId"), message->video ? message->video->id : 0},
                            {QStringLiteral("thumbnailFileId"), message->image ? message->image->id : 0},
                            {QStringLiteral("width"), message->imageWidth ? *message->imageWidth : 0},
                            {QStringLiteral("height"), message->imageHeight ? *message->imageHeight : 0}};
    openFrom(VideoPlayer, {m_chatId, message->id, muted, video});
}

QString OpenerRegistry::startCall(qint64 userId, bool isVideo)
{
    bool handled = false;
    // Calling invoke() directly skips the toast of open(); a failure goes back to the caller as
    // text, and an empty string means the call was taken.
    invoke(Call, contextItem(), {userId, isVideo}, &handled);
    // The call's target shows its own refusal.
    return handled ? QString() : AppStrings::t(fallbackKey(Call));
}

void OpenerRegistry::openProfile(qint64 userId, QString name) { openFrom(Profile, {userId, name}); }

void OpenerRegistry::openLink(QString url) { openLink(contextItem(), url); }

void OpenerRegistry::openMiniApp(qint64 botUserId, qint64 chatId, QString title, QString url)
{
    openFrom(MiniApp, {botUserId, chatId, title, url});
}

void OpenerRegistry::toast(QString text)
{
    QQuickItem *item = contextItem();
    if (!item || !item->window())
        return;
    if (ToastCenter *center = ToastCenter::forWindow(item->window()))
        center->showToastOverlay(text);
}
