#include "app_delegate.h"
#include "host_status_tray.h"

#include "platform/channel_registry.h"
#include "support/await_task.h"
#include "support/test_wait.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The colour of the image at a logical point.
QColor at(const QImage &image, qreal x, qreal y)
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

bool isRed(const QColor &c) { return c.red() > 200 && c.green() < 120 && c.blue() < 120 && c.alpha() > 200; }
bool isWhite(const QColor &c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200 && c.alpha() > 200; }

// Whether any pixel of a logical rectangle is near white.
bool hasWhite(const QImage &image, const QRectF &rect)
{
    const qreal ratio = image.devicePixelRatio();
    for (int y = int(rect.top() * ratio); y < int(rect.bottom() * ratio); ++y) {
        for (int x = int(rect.left() * ratio); x < int(rect.right() * ratio); ++x) {
            if (isWhite(image.pixelColor(x, y)))
                return true;
        }
    }
    return false;
}

QImage base()
{
    QImage image(HostStatusTray::kIconSize * 2, HostStatusTray::kIconSize * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(0, 0, 0, 255));
    return image;
}

class HostStatusTrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        ChannelRegistry::shared().setAppHandler(HostStatusTray::kChannel,
                                                [this](MethodCall call) -> QCoro::Task<QVariant> {
                                                    calls << call;
                                                    co_return QVariant();
                                                });
        tray.setTerminate([this] { ++terminations; });
        tray.attach(false);
    }
    void TearDown() override { ChannelRegistry::shared().clear(); }

    QVariant update(const QVariant &arguments)
    {
        return awaitTask(ChannelRegistry::shared().callHost(HostStatusTray::kChannel, MethodCall{"update", arguments}));
    }

    static QVariantMap account(QVariant slot, const QString &name, bool active, QVariant count, QVariant path = {})
    {
        QVariantMap map{{"name", name}, {"active", active}, {"unreadCount", count}, {"avatarPath", path}};
        if (slot.isValid())
            map.insert("slot", slot);
        return map;
    }

    // The menu as text: titles, "-" for separators, "*" before a checked row.
    static QStringList rows(QMenu &menu)
    {
        QStringList list;
        for (QAction *action : menu.actions())
            list << (action->isSeparator() ? QStringLiteral("-") : (action->isChecked() ? "*" : "") + action->text());
        return list;
    }

    QList<MethodCall> calls;
    int terminations = 0;
    HostStatusTray tray;
};

} // namespace

// The badge sits in the icon's bottom-right corner: 10 wide up to 9, 14 wide from 10, and
// "99+" above 99; nothing is drawn for 0 or less.
TEST(HostTrayDrawing, BadgedIcon)
{
    const QImage icon = base();
    EXPECT_EQ(HostStatusTray::iconWithBadge(icon, 0).cacheKey(), icon.cacheKey());
    EXPECT_EQ(HostStatusTray::iconWithBadge(icon, -1).cacheKey(), icon.cacheKey());

    const QImage nine = HostStatusTray::iconWithBadge(icon, 9);
    EXPECT_EQ(nine.deviceIndependentSize(), QSizeF(22, 18));
    EXPECT_TRUE(isRed(at(nine, 13, 13)));
    EXPECT_TRUE(isRed(at(nine, 21.2, 13)));
    EXPECT_FALSE(isRed(at(nine, 10, 13)));
    EXPECT_FALSE(isRed(at(nine, 13, 6))); // the badge is 10 high
    EXPECT_TRUE(hasWhite(nine, QRectF(12, 8, 10, 10)));
    // The icon keeps its pixels left of the badge; the strip beyond it stays clear above.
    EXPECT_EQ(at(nine, 4, 4), QColor(0, 0, 0, 255));
    EXPECT_EQ(at(nine, 20, 2).alpha(), 0);

    const QImage ten = HostStatusTray::iconWithBadge(icon, 10);
    EXPECT_TRUE(isRed(at(ten, 9.5, 13)));
    EXPECT_NE(ten, HostStatusTray::iconWithBadge(icon, 11));
    EXPECT_NE(HostStatusTray::iconWithBadge(icon, 99), HostStatusTray::iconWithBadge(icon, 100));
    EXPECT_EQ(HostStatusTray::iconWithBadge(icon, 100), HostStatusTray::iconWithBadge(icon, 150000));
}

// The pixmaps a tray host is given, painted as it paints them (by pixel size, at ratio 1):
// the glyph fills the image, in dark pixels with a light rim, badge or none.
TEST(HostTrayDrawing, ExportedPixmapsHoldTheWholeIcon)
{
    const QImage glyph = HostStatusTray::makeTemplateIcon();
    for (const QImage &image : {glyph, HostStatusTray::iconWithBadge(glyph, 7)}) {
        const QIcon icon = HostStatusTray::iconOf(image);
        // One pixmap a resolution, each of ratio 1.
        const QSize logical = image.deviceIndependentSize().toSize();
        EXPECT_TRUE(icon.availableSizes().contains(logical));
        EXPECT_TRUE(icon.availableSizes().contains(logical * HostStatusTray::kPixelRatio));
        for (const QSize size : icon.availableSizes()) {
            QImage exported(size, QImage::Format_ARGB32);
            exported.fill(Qt::transparent);
            QPainter painter(&exported);
            painter.drawImage(0, 0, icon.pixmap(size).toImage());
            painter.end();
            QRect drawn;
            int dark = 0;
            int light = 0;
            for (int y = 0; y < exported.height(); ++y) {
                for (int x = 0; x < exported.width(); ++x) {
                    const QColor c = exported.pixelColor(x, y);
                    if (c.alpha() < 128)
                        continue;
                    drawn |= QRect(x, y, 1, 1);
                    if (c.lightness() < 100)
                        ++dark;
                    else if (c.lightness() > 180)
                        ++light;
                }
            }
            EXPECT_GT(drawn.width(), size.width() * 2 / 3) << size.width();
            EXPECT_GT(drawn.height(), size.height() * 2 / 3) << size.width();
            EXPECT_GT(dark, 0) << size.width();
            EXPECT_GT(light, 0) << size.width();
        }
    }
}

// A photo fills the circle; without one, a grey circle with the name's first character,
// upper-cased and whole (an emoji with its modifier counts as one).
TEST(HostTrayDrawing, Avatars)
{
    QTemporaryDir dir;
    QImage photo(40, 40, QImage::Format_ARGB32);
    photo.fill(QColor(255, 0, 0));
    const QString photoPath = dir.filePath("photo.png");
    ASSERT_TRUE(photo.save(photoPath));
    const QString notImage = dir.filePath("notes.png");
    QFile file(notImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();

    const QImage fromPhoto = HostStatusTray::avatarImage(photoPath, "Ann");
    EXPECT_EQ(fromPhoto.deviceIndependentSize(), QSizeF(20, 20));
    EXPECT_TRUE(isRed(at(fromPhoto, 10, 10)));
    EXPECT_EQ(at(fromPhoto, 0.5, 0.5).alpha(), 0); // cut to a circle

    const QImage fallback = HostStatusTray::avatarImage(QString(), "ann");
    EXPECT_EQ(HostStatusTray::avatarImage(dir.filePath("missing.png"), "ann"), fallback);
    EXPECT_EQ(HostStatusTray::avatarImage(notImage, "ann"), fallback);
    EXPECT_EQ(at(fallback, 0.5, 0.5).alpha(), 0);
    EXPECT_TRUE(hasWhite(fallback, QRectF(5, 4, 10, 12)));
    EXPECT_EQ(fallback, HostStatusTray::avatarImage(QString(), "Ann"));
    EXPECT_EQ(HostStatusTray::avatarImage(QString(), "élise"), HostStatusTray::avatarImage(QString(), "Élodie"));
    EXPECT_NE(HostStatusTray::avatarImage(QString(), "élise"), HostStatusTray::avatarImage(QString(), "Elise"));
    EXPECT_EQ(HostStatusTray::avatarImage(QString(), "👍🏽 up"),
              HostStatusTray::avatarImage(QString(), "👍🏽 down"));
    EXPECT_EQ(HostStatusTray::avatarImage(QString(), "e\u0301va"),
              HostStatusTray::avatarImage(QString(), "e\u0301mile"));
    EXPECT_NE(HostStatusTray::avatarImage(QString(), "e\u0301va"), HostStatusTray::avatarImage(QString(), "eva"));

    const QImage empty = HostStatusTray::avatarImage(QString(), QString());
    EXPECT_FALSE(hasWhite(empty, QRectF(0, 0, 20, 20)));
    EXPECT_GT(at(empty, 10, 10).alpha(), 200);
}

// "update" changes each field on its own: a bad value leaves its field, a negative count
// becomes 0, an empty label keeps the previous one; the tooltip names the app and shows the
// whole count.
TEST_F(HostStatusTrayTest, UpdatesTakeEachFieldOnItsOwn)
{
    EXPECT_EQ(tray.toolTip(), "Vesk");
    EXPECT_EQ(tray.openLabel(), "Open Vesk");
    EXPECT_EQ(tray.quitLabel(), "Quit");
    QMenu *none = tray.buildMenu().release();
    EXPECT_EQ(rows(*none), (QStringList{"Open Vesk", "Quit"}));
    delete none;

    update(QVariantMap{{"unreadCount", 150}, {"openLabel", "Ouvrir Vesk"}, {"quitLabel", "Quitter"}});
    EXPECT_EQ(tray.unreadCount(), 150);
    EXPECT_EQ(tray.toolTip(), "Vesk (150)");
    EXPECT_EQ(tray.currentIcon(), HostStatusTray::iconWithBadge(HostStatusTray::makeTemplateIcon(), 100));

    const struct {
        const char *what;
        QVariant arguments;
        int count;
    } cases[] = {
        {"negative count", QVariantMap{{"unreadCount", -5}}, 0},
        {"fractional count", QVariantMap{{"unreadCount", 3.7}}, 3},
        {"text count", QVariantMap{{"unreadCount", "9"}}, 3},
        {"empty labels", QVariantMap{{"openLabel", ""}, {"quitLabel", QVariant()}}, 3},
        {"accounts not a list of maps", QVariantMap{{"accounts", QVariantList{1, 2}}}, 3},
        {"not a map", QVariantList{QVariantMap{{"unreadCount", 1}}}, 3},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(update(c.arguments).isValid()) << c.what;
        EXPECT_EQ(tray.unreadCount(), c.count) << c.what;
        EXPECT_EQ(tray.openLabel(), "Ouvrir Vesk") << c.what;
        EXPECT_EQ(tray.quitLabel(), "Quitter") << c.what;
        EXPECT_TRUE(tray.accounts().isEmpty()) << c.what;
    }
    update(QVariantMap{{"unreadCount", -5}});
    EXPECT_EQ(tray.toolTip(), "Vesk");
    EXPECT_EQ(tray.currentIcon(), HostStatusTray::makeTemplateIcon());
}

// Two accounts: account, separator, account, separator, open, quit; a count shows in
// parentheses, the active account is checked, and each row calls the app.
TEST_F(HostStatusTrayTest, TheMenuListsTheAccountsAndCallsTheApp)
{
    update(QVariantMap{{"accounts",
                        QVariantList{account(0, "Alex", true, 3), account(1, "Sam", false, 0),
                                     account(QVariant(), "No slot", false, QVariant())}}});
    std::unique_ptr<QMenu> menu = tray.buildMenu();
    EXPECT_EQ(rows(*menu), (QStringList{"*Alex (3)", "-", "Sam", "-", "No slot", "-", "Open Vesk", "Quit"}));
    EXPECT_EQ(menu->actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(menu->actions().first()->icon().isNull());

    menu->actions().at(2)->trigger();
    menu->actions().at(4)->trigger();
    menu->actions().at(6)->trigger();
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls.at(0).method, "switchAccount");
    EXPECT_EQ(calls.at(0).arguments.toMap().value("slot"), QVariant(1));
    EXPECT_EQ(calls.at(1).arguments.toMap().value("slot"), QVariant(-1));
    EXPECT_EQ(calls.at(2).method, "showApp");

    menu->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return terminations == 1; }));
    EXPECT_EQ(calls.last().method, "quitApp");

    // The menu the tray shows is rebuilt from each update.
    update(QVariantMap{{"accounts", QVariantList{}}});
    QCoreApplication::processEvents();
    std::unique_ptr<QMenu> after = tray.buildMenu();
    EXPECT_EQ(rows(*after), (QStringList{"Open Vesk", "Quit"}));
}

// With a tray the item is made on the next turn and the app outlives its window; without
// one nothing is made and closing the window quits.
TEST_F(HostStatusTrayTest, TrayOrNoTray)
{
    EXPECT_FALSE(tray.trayIcon());
    EXPECT_TRUE(AppDelegate::shouldTerminateAfterLastWindowClosed(false));
    EXPECT_FALSE(AppDelegate::shouldTerminateAfterLastWindowClosed(true));
    EXPECT_EQ(AppDelegate::shouldTerminateAfterLastWindowClosed(), !QSystemTrayIcon::isSystemTrayAvailable());

    HostStatusTray withTray;
    withTray.attach(true);
    EXPECT_FALSE(withTray.trayIcon());
    ASSERT_TRUE(waitUntil([&] { return withTray.trayIcon() != nullptr; }));
    EXPECT_EQ(withTray.trayIcon()->toolTip(), "Vesk");
    EXPECT_EQ(withTray.trayIcon()->contextMenu(), withTray.menu());
    update(QVariantMap{{"unreadCount", 4}, {"accounts", QVariantList{account(0, "Alex", true, 4)}}});
    ASSERT_TRUE(waitUntil([&] { return withTray.trayIcon()->toolTip() == "Vesk (4)"; }));
    EXPECT_TRUE(withTray.trayIcon()->icon().availableSizes().contains(
        QSize(HostStatusTray::kBadgedWidth, HostStatusTray::kIconSize)));
    EXPECT_EQ(rows(*withTray.menu()), (QStringList{"*Alex (4)", "-", "Open Vesk", "Quit"}));
}
