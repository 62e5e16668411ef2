/*
 * Supplies the answers of a link opener that has no places to show: the plain calls and tasks
 * report false, and the chat pick comes back unsupported with no chat.
 */
#include "link_opener.h"

bool LinkOpener::openChat(qint64, const QString &, std::optional<qint64>) { return false; }

bool LinkOpener::openSearch() { return false; }

bool LinkOpener::openStickerSet(qint64) { return false; }

bool LinkOpener::popToRoot() { return false; }

QCoro::Task<LinkOpener::ChatPick> LinkOpener::pickChat(QString) { co_return ChatPick{}; }

QCoro::Task<bool> LinkOpener::openProxySettings(bool) { co_return false; }

QCoro::Task<bool> LinkOpener::openMiniAppFromWebAppLink(QString, QString, QString) { co_return false; }

QCoro::Task<bool> LinkOpener::openMiniAppFromMainWebAppLink(QString, QString) { co_return false; }
