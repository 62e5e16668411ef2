/*
 * Checks that QML text bound to Strings.tr is evaluated again when the shared LocalizationScope
 * changes its locale, with and without arguments. One item is created once and its two labels are
 * read after each switch, so a new text can only come from the bindings.
 */
#include "l10n/localization_scope.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(LocalizedStringsQml, BoundLabelsFollowALocaleSwitch)
{
    // The scope is shared by the whole process, so the starting language is set before the item is
    // created.
    LocalizationScope::shared().setLocale(AppLocale("en"));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Vesk.L10n
        Item {
            property alias label: label
            property alias counted: counted
            Text { id: label; text: Strings.tr("chatDelete") }
            Text { id: counted; text: Strings.tr("accountBackupImported", { value1: 3 }) }
        }
    )",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *label = root->property("label").value<QObject *>();
    auto *counted = root->property("counted").value<QObject *>();
    EXPECT_EQ(label->property("text").toString(), u"Delete");
    EXPECT_EQ(counted->property("text").toString(), u"Imported to account slot 3");

    LocalizationScope::shared().setLocale(AppLocale("ja"));
    // No event loop runs between the switch and this read: the bindings must update within
    // setLocale.
    EXPECT_EQ(label->property("text").toString(), u"削除");
    // The Japanese wording is not pinned; the argument must survive the switch and the English
    // text must be gone.
    EXPECT_TRUE(counted->property("text").toString().contains(u'3'));
    EXPECT_NE(counted->property("text").toString(), u"Imported to account slot 3");

    LocalizationScope::shared().setLocale(AppLocale("de"));
    EXPECT_EQ(label->property("text").toString(), u"Löschen");
    LocalizationScope::shared().setLocale(AppLocale("en"));
    EXPECT_EQ(label->property("text").toString(), u"Delete");
}

} // namespace
