// What the window draws at a small size: popups and sheets opaque where nothing is blurred
// behind them, labels whole and the time of a right-to-left text at the end of its last
// line.
#include "acceptance_fixture.h"

#include <QJSValue>
#include <QJsonArray>
#include <QQmlListReference>

using namespace acceptance;

namespace {

class Draw : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        // The size and theme can be chosen for pictures; the checks hold at any of them.
        QSize size(800, 600);
        const QStringList asked = qEnvironmentVariable("VESK_DRAW_SIZE").split(u'x');
        if (asked.size() == 2 && asked[0].toInt() > 0 && asked[1].toInt() > 0)
            size = QSize(asked[0].toInt(), asked[1].toInt());
        const QString theme = qEnvironmentVariable("VESK_DRAW_THEME", QStringLiteral("light"));
        launch(VESK_ACCEPTANCE_GROUP, size, [theme](Preferences &prefs) {
            prefs.setString(QStringLiteral("appearanceMode"), theme == u"dark" ? u"dark"_qs : u"light"_qs);
        });
    }
    static void TearDownTestSuite() { finish(); }

protected:
    // The chat's row of the chat list tapped; the conversation once its transcript shows.
    static QQuickItem *openChat(const QString &title, qint64 chatId)
    {
        backToStart();
        QQuickItem *list = waitShown(QStringLiteral("chatList"));
        if (!list)
            return nullptr;
        for (int step = 0; step < 80 && !list->property("atYBeginning").toBool(); ++step)
            wheel(list, 240);
        QQuickItem *row = nullptr;
        for (int step = 0; step < 80 && !row; ++step) {
            for (QQuickItem *item : allShown(QStringLiteral("chatTitle"), list)) {
                const QPointF centre = item->mapToItem(list, QPointF(item->width() / 2, item->height() / 2));
                if (item->property("text").toString() == title && centre.y() > 0 && centre.y() < list->height() * 0.7)
                    row = item;
            }
            if (!row)
                wheel(list, -240);
        }
        if (!row) {
            ADD_FAILURE() << "no row for " << title.toStdString();
            return nullptr;
        }
        tap(row);
        QQuickItem *page = nullptr;
        if (!waitUntil([&] {
                page = shown(QStringLiteral("chatPlacePage"));
                return page && page->property("chatId").toLongLong() == chatId
                    && shown(QStringLiteral("transcriptRow"), page) != nullptr;
            })) {
            ADD_FAILURE() << title.toStdString() << " did not open";
            return nullptr;
        }
        EXPECT_TRUE(waitChatPlaced(page)) << title.toStdString() << " did not load its history";
        return page;
    }

    // The shown bubbles of the page's transcript that lie wholly in its view, top to bottom.
    static QList<QQuickItem *> bubblesInView(QQuickItem *page)
    {
        QQuickItem *list = shown(QStringLiteral("transcript"), page);
        if (!list)
            return {};
        QRectF view = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        // The composer floats over the transcript's foot.
        if (QQuickItem *composer = shown(QStringLiteral("composerBar"), page))
            view.setBottom(std::min(view.bottom(), composer->mapToScene(QPointF(0, 0)).y()));
        QList<QQuickItem *> out;
        for (QQuickItem *area : allShown(QStringLiteral("bubbleArea"), page)) {
            if (view.contains(area->mapRectToScene(QRectF(0, 0, area->width(), area->height()))))
                out << area;
        }
        std::ranges::sort(out, {}, [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).y(); });
        return out;
    }

    // The shown bubble whose text run reads exactly that text.
    static QQuickItem *bubbleReading(QQuickItem *page, const QString &text)
    {
        QQuickItem *found = nullptr;
        waitUntil([&] {
            for (QQuickItem *area : allShown(QStringLiteral("bubbleArea"), page)) {
                for (QQuickItem *run : allShown(QStringLiteral("textRun"), area)) {
                    if (run->property("text").toString().contains(text))
                        found = area;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    // The colours of a rectangle's fill: its gradient's stops, or its colour.
    static QList<QColor> fillColors(QQuickItem *rect)
    {
        QList<QColor> colors;
        QObject *gradient = rect->property("gradient").value<QJSValue>().toQObject();
        if (!gradient)
            return {rect->property("color").value<QColor>()};
        QQmlListReference stops(gradient, "stops");
        for (qsizetype i = 0; i < stops.count(); ++i)
            colors << stops.at(i)->property("color").value<QColor>();
        return colors;
    }

    // Every shown frosted fill of the window is opaque: nothing is blurred behind any of them
    // under this scene graph, so what lies below must not show through.
    static void expectOpaqueSurfaces(const char *where)
    {
        const QList<QQuickItem *> fills = allShown(QStringLiteral("frostedFill"));
        EXPECT_FALSE(fills.isEmpty()) << where << ": no frosted surface shown";
        for (QQuickItem *fill : fills) {
            for (const QColor &color : fillColors(fill))
                EXPECT_EQ(color.alpha(), 255)
                    << where << ": a surface is see-through (" << color.name(QColor::HexArgb).toStdString() << ")";
        }
    }

    // No shown label of that name under the item is cut.
    static void expectWhole(const QString &name, QQuickItem *under, const char *where)
    {
        const QList<QQuickItem *> labels = allShown(name, under);
        EXPECT_FALSE(labels.isEmpty()) << where << ": no " << name.toStdString();
        for (QQuickItem *label : labels)
            EXPECT_FALSE(label->property("truncated").toBool())
                << where << ": \"" << label->property("text").toString().toStdString() << "\" is cut";
    }
};

} // namespace

// The message menu over the conversation: opaque, every label whole.
TEST_F(Draw, TheMessageMenuIsOpaqueAndItsLabelsWhole)
{
    QQuickItem *page = openChat(QStringLiteral("Dana Cole"), world::kDanaChat);
    ASSERT_TRUE(page);
    const QList<QQuickItem *> bubbles = bubblesInView(page);
    ASSERT_FALSE(bubbles.isEmpty());
    QQuickItem *bubble = bubbles.last();
    const QPointF centre = bubble->mapToScene(QPointF(bubble->width() / 2, bubble->height() / 2));
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centre.toPoint());
    QQuickItem *menu = waitShown(QStringLiteral("messageMenu"));
    ASSERT_TRUE(menu) << "no message menu";
    shot(QStringLiteral("message-menu"));
    ASSERT_TRUE(waitShown(QStringLiteral("menuActionLabel"), menu));
    expectOpaqueSurfaces("the message menu");
    expectWhole(QStringLiteral("menuActionLabel"), menu, "the message menu");
    const QRectF rect = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
    EXPECT_TRUE(QRectF(QPointF(0, 0), window->size()).contains(rect)) << "the menu leaves the window";
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("messageMenu")); }));
}

// The time of a text sits at the end of its last line: at the right of a left-to-right text
// and at the left of a right-to-left one, where the room for it is kept.
TEST_F(Draw, TheTimeSitsWhereTheLastLineEnds)
{
    const QJsonObject sender{{"@type", "messageSenderUser"}, {"user_id", world::kGus}};
    const auto text = [](const QString &body) {
        return QJsonObject{
            {"@type", "messageText"},
            {"text", QJsonObject{{"@type", "formattedText"}, {"text", body}, {"entities", QJsonArray()}}}};
    };
    const QString hebrew = QStringLiteral("שלום לכולם, נתראה מחר בבוקר");
    const QString english = QStringLiteral("See you all tomorrow morning");
    fakeTd().world().pushIncomingMessage(world::kGusChat, sender, text(hebrew));
    fakeTd().world().pushIncomingMessage(world::kGusChat, sender, text(english));
    QQuickItem *page = openChat(QStringLiteral("Gus Ortiz"), world::kGusChat);
    ASSERT_TRUE(page);
    shot(QStringLiteral("right-to-left"));
    const struct {
        QString text;
        bool onLeft;
    } cases[] = {{hebrew, true}, {english, false}};
    for (const auto &c : cases) {
        QQuickItem *bubble = bubbleReading(page, c.text);
        ASSERT_TRUE(bubble) << "no bubble reads " << c.text.toStdString();
        QQuickItem *meta = shown(QStringLiteral("textMeta"), bubble);
        QQuickItem *run = shown(QStringLiteral("textRun"), bubble);
        ASSERT_TRUE(meta && run);
        const QRectF body = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
        const QRectF time = meta->mapRectToScene(QRectF(0, 0, meta->width(), meta->height()));
        EXPECT_EQ(time.center().x() < body.center().x(), c.onLeft) << c.text.toStdString();
    }
}

// The ghost mode's question: opaque, both buttons' labels whole.
TEST_F(Draw, TheGhostModeQuestionIsOpaqueAndWhole)
{
    backToStart();
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("profileSettings"));
    QQuickItem *hub = waitShown(QStringLiteral("settingsHub"));
    ASSERT_TRUE(hub);
    tapNamed(QStringLiteral("hubRow_feature"), hub);
    QQuickItem *feature = waitShown(QStringLiteral("featureSettingsView"));
    ASSERT_TRUE(feature);
    tapNamed(QStringLiteral("ghostModeRow"), feature);
    QQuickItem *dialog = waitShown(QStringLiteral("dialogSurface"));
    ASSERT_TRUE(dialog) << "no question";
    shot(QStringLiteral("ghost-mode"));
    expectOpaqueSurfaces("the ghost mode question");
    expectWhole(QStringLiteral("dialogActionLabel"), dialog, "the ghost mode question");
    tapNamed(QStringLiteral("cancelButton"), dialog);
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("dialogSurface")); }));
    backToStart();
}

// The drawer at its smallest: the add-account entry lies above the footer.
TEST_F(Draw, TheDrawerShowsAddAccountAboveItsFooter)
{
    backToStart();
    tapNamed(QStringLiteral("myAvatar"));
    QQuickItem *drawer = waitShown(QStringLiteral("profileView"));
    ASSERT_TRUE(drawer);
    QQuickItem *add = waitShown(QStringLiteral("accountAdd"), drawer);
    ASSERT_TRUE(add);
    ASSERT_TRUE(scrollTo(add));
    shot(QStringLiteral("drawer"));
    QQuickItem *footer = shown(QStringLiteral("profileSettings"), drawer);
    ASSERT_TRUE(footer);
    const QRectF entry = add->mapRectToScene(QRectF(0, 0, add->width(), add->height()));
    const QRectF bar = footer->mapRectToScene(QRectF(0, 0, footer->width(), footer->height()));
    EXPECT_LE(entry.bottom(), bar.top()) << "the entry lies under the footer";
    EXPECT_LE(entry.bottom(), window->height()) << "the entry lies under the window's edge";
    press(Qt::Key_Escape);
    backToStart();
}
