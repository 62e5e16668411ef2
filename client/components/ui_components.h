#pragma once

#include <algorithm>

#include "tdlib/chat_message.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

// Member roles for QML.
namespace MemberRoleKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Owner, Admin, Member };
Q_ENUM_NS(Value)
} // namespace MemberRoleKind

// The text logic of the shared rows, tags and preview lines.
class UiComponents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit UiComponents(QObject *parent = nullptr) : QObject(parent) {}

    // Badge keys a chat-list preview may start with, in matching order.
    static const QStringList &previewBadgeKeys();

    // The role tag's label: the custom label when given, else the role's text.
    static QString roleTagLabel(MemberRole role, const QString &customLabel);
    static QColor roleTagColor(MemberRole role);
    // The preview body: line breaks as blanks, a leading badge key replaced by its text.
    static QString previewMessage(const QString &text);
    // Whether the preview starts with a badge key.
    static bool previewStartsWithBadge(const QString &text);

    Q_INVOKABLE QString roleLabel(MemberRoleKind::Value role, const QString &customLabel) const;
    Q_INVOKABLE QColor roleColor(MemberRoleKind::Value role) const;
    Q_INVOKABLE QString previewBody(const QString &text) const { return previewMessage(text); }
    Q_INVOKABLE bool previewIsBadge(const QString &text) const { return previewStartsWithBadge(text); }
    // Left inner spacing of a header: room for the title-bar buttons under a top inset.
    Q_INVOKABLE double headerLeftInset(double topInset) const { return topInset > 0 ? 76 : 14; }
    // Width of a page's content column in a page of the given width: 16 of margin each
    // side, at most 640; pages centre it.
    Q_INVOKABLE double pageColumnWidth(double pageWidth) const
    {
        return std::max(0.0, std::min(pageWidth - 32, 640.0));
    }
};
