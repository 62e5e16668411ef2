// The QR code page's link for each kind of chat and for the own user, and the drawn code
// read back with the centre badge over it.
#include "chat_info_fixture.h"

#include "chat/info/qr_code_view_model.h"
#include "components/qr_code_item.h"

#include <QPainter>
#include <ZXing/ReadBarcode.h>

namespace {

// Reads a QR code out of an image and returns its text, or a null string if none is found, so a
// comparison with the expected link then fails.
QString decode(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels, so `gray` must live until the read is done. The row
    // stride is passed because QImage pads rows to a multiple of four bytes, which can exceed the
    // width.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

QJsonObject inviteLink(const QString &link)
{
    return QJsonObject{{"@type", "chatInviteLink"}, {"invite_link", link}, {"is_primary", true}};
}

} // namespace

class QrCodeTest : public ChatInfoTest {
protected:
    // Replaces the model and waits for its load, so an earlier reference is no longer valid. Chat
    // id 0 with `isGroup` false stands for the own user.
    QrCodeViewModel &loadQr(qint64 chatId, bool isGroup)
    {
        qr = std::make_unique<QrCodeViewModel>(client.get(), chatId, isGroup, QStringLiteral("Known"));
        qr->load();
        EXPECT_TRUE(waitUntil([&] { return qr->loaded(); }));
        return *qr;
    }
    void TearDown() override
    {
        // Released before the base teardown, since the model was given a bare client pointer.
        qr.reset();
        ChatInfoTest::TearDown();
    }
    std::unique_ptr<QrCodeViewModel> qr;
};

TEST_F(QrCodeTest, EachKindOfChatGetsItsLinkAndNoneIsMade)
{
    fake.respond("getBasicGroupFullInfo", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // The default reply has no "invite_link" key at all; just the family group gets one, which
        // separates the two basic group cases below.
        QJsonObject full{{"@type", "basicGroupFullInfo"}, {"description", ""}, {"members", QJsonArray()}};
        if (r.value("basic_group_id").toInteger() == world::kFamilyGroupId)
            full.insert("invite_link", inviteLink("https://t.me/+family"));
        return full;
    });
    const struct {
        const char *name;
        qint64 chatId;
        QString link;
    } cases[] = {
        {"public channel", world::kNewsChat, "https://t.me/daily_news"},
        {"public group", world::kRustChat, "https://t.me/rust_learners"},
        {"private supergroup without a link", world::kDesignChat, ""},
        {"basic group with a link", world::kFamilyChat, "https://t.me/+family"},
        {"basic group without", world::kHikersChat, ""},
        {"private chat", world::kDanaChat, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The private chat is also loaded with `isGroup` true, so its empty link comes from the
        // kind of chat and not from this flag.
        QrCodeViewModel &m = loadQr(c.chatId, true);
        EXPECT_EQ(m.link(), c.link);
        EXPECT_EQ(m.name(), fake.world().chat(c.chatId).value("title").toString());
        // A group's username is in its link, not under its name.
        EXPECT_TRUE(m.username().isEmpty());
    }
    // Checked after the loop so that it covers the cases without a link, where the page might be
    // tempted to make one.
    EXPECT_TRUE(sent("createChatInviteLink").isEmpty());

    fake.answer("getChat", tdError(400, "Chat not found"));
    // With getChat refused the load still completes, and the name falls back to the one given at
    // construction.
    EXPECT_EQ(loadQr(-42, true).name(), "Known");
    EXPECT_TRUE(qr->link().isEmpty());
}

TEST_F(QrCodeTest, TheOwnUserGetsTheUsernameOrTdlibsLinkOrTheIdLink)
{
    QJsonObject me = fake.world().user(world::kMe);
    const QString username = at(me, {"usernames", "editable_username"}).toString();
    QrCodeViewModel &named = loadQr(0, false);
    // The scripted own user may have no username; the two checks then do not apply, and the steps
    // below still run.
    if (!username.isEmpty()) {
        EXPECT_EQ(named.link(), "https://t.me/" + username);
        EXPECT_EQ(named.username(), username);
    }
    // The whole object is replaced, so no active or editable name is left and the link has to come
    // from getUserLink.
    me.insert("usernames",
              QJsonObject{{"@type", "usernames"},
                          {"active_usernames", QJsonArray()},
                          {"disabled_usernames", QJsonArray()},
                          {"editable_username", ""}});
    fake.answer("getMe", me);
    fake.answer("getUserLink",
                QJsonObject{{"@type", "userLink"}, {"url", "https://t.me/+4155550100"}, {"expires_in", 0}});
    EXPECT_EQ(loadQr(0, false).link(), "https://t.me/+4155550100");
    fake.answer("getUserLink", tdError(400, "Not supported"));
    // The last resort: neither a username nor TDLib's link is available, so the link is built from
    // the user id alone.
    EXPECT_EQ(loadQr(0, false).link(), "tg://user?id=" + QString::number(world::kMe));
}

TEST(QrCodeDrawing, TheRoundCodeAtLevelHReadsBackUnderTheCentreBadge)
{
    const QString link = QStringLiteral("https://t.me/+AbCdEfGhIjKlMnOp");
    const QImage modules = QrCodeItem::render(link, QrCodeItem::Level::High);
    // A null image is taken as a missing encoder, so the test is skipped and not failed.
    if (modules.isNull())
        GTEST_SKIP() << "the QR encoder plugin is not built";
    // Level H has more modules than the sign-in code's level M for the same text.
    EXPECT_GT(modules.width(), QrCodeItem::render(link, QrCodeItem::Level::Medium).width());

    // The white margin is needed by readers to find the code's edge. With 448 for the code and 32
    // on each side the image is 512 pixels square.
    const int side = 448, quiet = 32;
    QImage image(side + 2 * quiet, side + 2 * quiet, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QrCodeItem::draw(painter, QRectF(quiet, quiet, side, side), modules, QColor(0x2A, 0x7F, 0xF0), true,
                     QrCodeViewModel::kCentreBadgeShare);
    // The badge: a photo that is nothing like the code.
    const qreal badge = side * QrCodeViewModel::kCentreBadgeShare;
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawEllipse(QRectF(image.width() / 2.0 - badge / 2, image.height() / 2.0 - badge / 2, badge, badge));
    // Painting is ended before the pixels are read.
    painter.end();
    EXPECT_EQ(decode(image), link);
}
