#pragma once

#include "link_context.h"
#include "link_opener.h"
#include "proxy_link_sheet_state.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

class ExternalUrlOpener;
class Preferences;
class ProxySecretStore;
class TdClient;

// The one entry point through which every link the user activates is opened: theme packs,
// outside links, proxy links and the service's own links, classified by TDLib, with a small
// local parser behind it and the system's browser last.
class LinkHandler {
public:
    struct Options {
        // Defaults: no client (every TDLib step fails), a LinkOpener that has no places, the
        // desktop's URL opener, the shared preferences and secure store, ProxyPing::pingProxyConfig.
        TdClient *client = nullptr;
        std::shared_ptr<LinkOpener> opener;
        std::shared_ptr<ExternalUrlOpener> external;
        std::shared_ptr<Preferences> prefs;
        std::shared_ptr<ProxySecretStore> secrets;
        ProxyLinkSheetState::PingFunction ping;
        // How long one TDLib step may take before the link is given up with a message.
        std::chrono::milliseconds timeLimit{15000};
    };

    LinkHandler();
    explicit LinkHandler(Options options);
    // The client the next links go through (its maker's, once known).
    void setClient(TdClient *client) { m_options.client = client; }

    // The shell's places; nullptr restores the default.
    void setOpener(std::shared_ptr<LinkOpener> opener);
    LinkOpener &opener() const { return *m_options.opener; }

    // Opens the link. shownText is what the user saw (a text link's label); an outside link
    // whose label names another place is confirmed first. Completes when the handling ended.
    QCoro::Task<> openLink(std::shared_ptr<LinkContext> context, QString link, QString shownText = {});

private:
    using Context = std::shared_ptr<LinkContext>;

    QCoro::Task<QJsonObject> query(QJsonObject request);
    QCoro::Task<> external(Context context, QString link, QString shownText);
    QCoro::Task<> applyThemePackFromLink(Context context, ThemePack pack);
    QCoro::Task<> addProxyFromLink(Context context, ProxyConfig config);
    QCoro::Task<bool> dispatch(Context context, QJsonObject linkType, QString normalized);
    QCoro::Task<> openChat(Context context, std::optional<qint64> chatId, std::optional<qint64> messageId = {});
    QCoro::Task<bool> openPublicChat(Context context, QString username, QString draftText = {},
                                     std::optional<qint64> messageId = {});
    QCoro::Task<bool> openUser(Context context, qint64 userId);
    QCoro::Task<> openSavedMessages(Context context);
    QCoro::Task<> openBusinessChat(Context context, QString linkName);
    QCoro::Task<> setChatDraft(qint64 chatId, QJsonObject formattedText);
    QCoro::Task<> openBotStart(Context context, QJsonObject linkType);
    QCoro::Task<> openBotStartInGroup(Context context, QJsonObject linkType);
    QCoro::Task<> shareDraft(Context context, QJsonObject linkType);
    QCoro::Task<> joinInvite(Context context, QString link);
    QCoro::Task<> joinFolderInvite(Context context, QString link);
    QCoro::Task<> openStickerSet(Context context, QString name);
    QCoro::Task<bool> openSettingsLink(std::optional<QJsonObject> section);
    QCoro::Task<> confirmQrAuthentication(Context context, QString link);
    QCoro::Task<> confirmAuthenticationCode(Context context, QString code);
    QCoro::Task<bool> openFallback(Context context, QString link);
    QCoro::Task<bool> openPrivateMessageLink(Context context, QStringList segments);
    void unsupported(const Context &context) const;

    Options m_options;
};
