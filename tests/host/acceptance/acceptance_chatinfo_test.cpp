// Chat information in the real window: chats opened from their rows in the chat list, their
// information from the conversation's header, and the screens it leads to (members, adding
// members, the QR code, search, folders, shared media, management and its event log), the
// profiles of a user and of a group's member, and the drawer's own profile and emoji status.
#include "acceptance_fixture.h"

using namespace acceptance;

namespace {

class ChatInfo : public Acceptance {
public:
    static void SetUpTestSuite()
    {
        launch(VESK_ACCEPTANCE_GROUP);
        // The window has the keyboard, as the user's window does: the window's shortcuts work.
        if (window) {
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }
    static void TearDownTestSuite() { finish(); }

protected:
    // The view model behind a screen item, as its "model" property gives it.
    static QObject *modelOf(QQuickItem *item) { return item ? item->property("model").value<QObject *>() : nullptr; }

    // The chat list's row of the chat, scrolled into view; null when the list never shows it.
    static QQuickItem *chatRow(qint64 chatId)
    {
        const auto find = [chatId]() -> QQuickItem * {
            for (QQuickItem *row : allShown(QStringLiteral("chatRow"))) {
                const QObject *data = row->property("row").value<QObject *>();
                if (data && data->property("chatId").toLongLong() == chatId)
                    return row;
            }
            return nullptr;
        };
        QQuickItem *list = nullptr;
        for (int step = 0; step < 80; ++step) {
            (void)quicktest::waitUntilSettled(window, 5000);
            if (QQuickItem *row = find())
                return scrollTo(row) ? row : nullptr;
            if (!list) {
                const QList<QQuickItem *> rows = allShown(QStringLiteral("chatRow"));
                if (rows.isEmpty())
                    return nullptr;
                list = rows.first()->parentItem();
                while (list && !list->inherits("QQuickFlickable"))
                    list = list->parentItem();
                if (!list)
                    return nullptr;
            }
            const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(0, 0), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window, &wheel);
        }
        return nullptr;
    }

    // The chat opened by a click on its row in the list, its conversation shown.
    static QQuickItem *openChat(qint64 chatId)
    {
        backToStart();
        QQuickItem *row = chatRow(chatId);
        EXPECT_TRUE(row) << "the chat list shows no row of chat " << chatId;
        if (!row)
            return nullptr;
        tap(row);
        QQuickItem *conversation = nullptr;
        waitUntil([&] {
            for (QQuickItem *page : allShown(QStringLiteral("chatPlacePage"))) {
                if (page->property("chatId").toLongLong() == chatId)
                    conversation = page;
            }
            return conversation != nullptr;
        });
        EXPECT_TRUE(conversation) << "the conversation of chat " << chatId << " did not show";
        return conversation;
    }

    // The chat's information, from the info button of its conversation's header.
    static QQuickItem *openInfo(qint64 chatId)
    {
        QQuickItem *conversation = openChat(chatId);
        if (!conversation)
            return nullptr;
        tapNamed(QStringLiteral("conversationInfoButton"), conversation);
        QQuickItem *info = waitShown(QStringLiteral("chatInfoPage"));
        EXPECT_TRUE(info) << "the chat information did not show";
        EXPECT_TRUE(waitReached(OpenerRegistry::ChatInfo));
        if (info) {
            EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("chatInfoList"), info) != nullptr; }))
                << "the chat information did not load";
        }
        return info;
    }

    // Waits for the screen of that name, on top of the navigator, and for its target.
    static QQuickItem *waitScreen(const QString &name, OpenerRegistry::Target target)
    {
        QQuickItem *screen = waitShown(name);
        EXPECT_TRUE(screen) << name.toStdString() << " did not show";
        EXPECT_TRUE(waitReached(target)) << OpenerRegistry::targetName(target).toStdString() << " took no entry";
        return screen;
    }

    // The open popup of that name (a sheet or dialog), once it is open.
    static QObject *openPopup(const QString &name)
    {
        QObject *popup = nullptr;
        waitUntil([&] {
            for (QObject *object : quicktest::windowObjects(window)) {
                if (object->inherits("QQuickPopup") && object->objectName() == name
                    && object->property("opened").toBool())
                    popup = object;
            }
            return popup != nullptr;
        });
        EXPECT_TRUE(popup) << "the popup " << name.toStdString() << " did not open";
        return popup;
    }
    // The content of the popup of that name, once it is open.
    static QQuickItem *waitPopup(const QString &name)
    {
        QObject *popup = openPopup(name);
        return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    }

    // Escape closes the top page or popup; waits until the item is gone.
    static void closeScreen(QQuickItem *screen)
    {
        QPointer<QQuickItem> watched(screen);
        press(Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !watched || !watched->isVisible(); })) << "Escape did not close the page";
    }

    // Whether a shown item under the item has that text.
    static bool showsText(QQuickItem *item, const QString &text)
    {
        if (!item || !item->isVisible())
            return false;
        if (item->property("text").toString() == text)
            return true;
        const QList<QQuickItem *> children = item->childItems();
        return std::any_of(children.begin(), children.end(), [&](QQuickItem *child) { return showsText(child, text); });
    }

    // Types into the field and waits until the model's property holds the text.
    static void typeAndCheck(QQuickItem *field, const QString &text, QObject *model, const char *property)
    {
        typeInto(field, text);
        ASSERT_TRUE(model) << "the screen has no model";
        EXPECT_TRUE(waitUntil([&] { return model->property(property).toString().contains(text); }))
            << "typed \"" << text.toStdString() << "\" but the model's " << property << " is \""
            << model->property(property).toString().toStdString() << "\"";
    }
};

} // namespace

// A group the user administers: its information and every screen its entries lead to.
TEST_F(ChatInfo, AGroupsInformationLeadsToItsScreens)
{
    QQuickItem *info = openInfo(world::kDesignChat);
    ASSERT_TRUE(info);
    shot(QStringLiteral("group-info"));

    // Members, searched by name.
    tapNamed(QStringLiteral("chatInfoMembersHeader"), info);
    QQuickItem *members = waitScreen(QStringLiteral("chatMembersView"), OpenerRegistry::ChatMembers);
    ASSERT_TRUE(members);
    typeAndCheck(shown(QStringLiteral("chatMembersSearch"), members), QStringLiteral("Ivy"), modelOf(members), "query");
    shot(QStringLiteral("members"));
    closeScreen(members);

    // Adding members from the contacts.
    tapNamed(QStringLiteral("chatInfoInviteTile"), info);
    QQuickItem *adding = waitScreen(QStringLiteral("addMembersView"), OpenerRegistry::AddMembers);
    ASSERT_TRUE(adding);
    EXPECT_TRUE(waitShown(QStringLiteral("contactPickerRow"), adding));
    shot(QStringLiteral("add-members"));
    closeScreen(adding);

    // The group's QR code from the top card.
    tapNamed(QStringLiteral("chatInfoTopCard"), info);
    QQuickItem *qr = waitScreen(QStringLiteral("qrCodeView"), OpenerRegistry::QrCode);
    ASSERT_TRUE(qr);
    shot(QStringLiteral("qr-code"));
    closeScreen(qr);

    // The search of the chat's messages.
    tapNamed(QStringLiteral("chatInfoSearchRow"), info);
    QQuickItem *search = waitScreen(QStringLiteral("chatSearchView"), OpenerRegistry::ChatSearch);
    ASSERT_TRUE(search);
    typeAndCheck(shown(QStringLiteral("chatSearchField"), search), QStringLiteral("plan"), modelOf(search), "query");
    shot(QStringLiteral("chat-search"));
    closeScreen(search);

    // Its files from the apps card, searched.
    tapNamed(QStringLiteral("chatInfoApp_files"), info);
    QQuickItem *media = waitScreen(QStringLiteral("sharedMediaView"), OpenerRegistry::SharedMedia);
    ASSERT_TRUE(media);
    typeAndCheck(shown(QStringLiteral("sharedMediaSearchField"), media), QStringLiteral("notes"), modelOf(media),
                 "query");
    shot(QStringLiteral("shared-media"));
    closeScreen(media);

    // Folders: a new one named, made and listed.
    tapNamed(QStringLiteral("chatInfoFoldersRow"), info);
    QQuickItem *folders = waitScreen(QStringLiteral("chatFoldersView"), OpenerRegistry::ChatFolders);
    ASSERT_TRUE(folders);
    shot(QStringLiteral("folders"));
    tapNamed(QStringLiteral("chatFoldersCreate"), folders);
    QQuickItem *nameEditor = waitPopup(QStringLiteral("chatFoldersNameEditor"));
    ASSERT_TRUE(nameEditor);
    typeInto(shown(QStringLiteral("managementEditField"), nameEditor), QStringLiteral("Studio"));
    shot(QStringLiteral("folder-name"));
    tapNamed(QStringLiteral("managementEditSave"), nameEditor);
    EXPECT_TRUE(waitUntil([&] { return showsText(folders, QStringLiteral("Studio")); }))
        << "the new folder is not listed";
    closeScreen(folders);

    // Management: the title renamed, then the event log.
    tapNamed(QStringLiteral("chatInfoManageRow"), info);
    QQuickItem *management = waitScreen(QStringLiteral("groupManagementPage"), OpenerRegistry::GroupManagement);
    ASSERT_TRUE(management);
    shot(QStringLiteral("management"));
    tapNamed(QStringLiteral("groupManagementTitleRow"), management);
    QQuickItem *titleEditor = waitPopup(QStringLiteral("groupManagementTitleEditor"));
    ASSERT_TRUE(titleEditor);
    QQuickItem *titleField = shown(QStringLiteral("managementEditField"), titleEditor);
    ASSERT_TRUE(titleField);
    // The old title cleared, the new one typed.
    tap(titleField);
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    typeInto(titleField, QStringLiteral("Design Crew"));
    EXPECT_EQ(titleField->property("text").toString(), "Design Crew");
    shot(QStringLiteral("group-title"));
    tapNamed(QStringLiteral("managementEditSave"), titleEditor);
    EXPECT_TRUE(waitUntil([&] { return showsText(management, QStringLiteral("Design Crew")); }))
        << "the new title does not show";
    tapNamed(QStringLiteral("groupManagementLogRow"), management);
    QQuickItem *log = waitScreen(QStringLiteral("adminLogView"), OpenerRegistry::AdminLog);
    ASSERT_TRUE(log);
    shot(QStringLiteral("admin-log"));
    closeScreen(log);
    closeScreen(management);
}

// A private chat's information leads to the user's profile, whose music row without a track
// picks one in the audio search and then plays it with its progress line.
TEST_F(ChatInfo, AUsersInformationOpensTheirProfile)
{
    QQuickItem *info = openInfo(world::kDanaChat);
    ASSERT_TRUE(info);
    shot(QStringLiteral("user-info"));
    tapNamed(QStringLiteral("chatInfoTopCard"), info);
    QQuickItem *profile = waitScreen(QStringLiteral("profilePage"), OpenerRegistry::Profile);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(waitUntil([&] { return modelOf(profile) && modelOf(profile)->property("loaded").toBool(); }));
    EXPECT_EQ(shown(QStringLiteral("profileName"), profile)->property("text").toString(), "Dana Cole");
    shot(QStringLiteral("profile-user"));

    QQuickItem *musicTitle = shown(QStringLiteral("profileMusicTitle"), profile);
    ASSERT_TRUE(musicTitle);
    EXPECT_EQ(musicTitle->property("text").toString(), "Not set");
    tapNamed(QStringLiteral("profileMusicRow"), profile);
    QQuickItem *search = waitShown(QStringLiteral("audioSearchView"));
    ASSERT_TRUE(search) << "the music row opened no audio search";
    EXPECT_TRUE(search->property("pickOnly").toBool());
    typeAndCheck(shown(QStringLiteral("audioSearchField"), search), QStringLiteral("Morning"), modelOf(search),
                 "query");
    QQuickItem *hit = waitShown(QStringLiteral("audioSearchRow0"), search);
    ASSERT_TRUE(hit) << "the audio search found nothing";
    shot(QStringLiteral("profile-music-search"));
    QPointer<QQuickItem> searchPage(search);
    tap(hit);
    ASSERT_TRUE(waitUntil([&] { return !searchPage || !searchPage->isVisible(); })) << "the pick left the search open";
    EXPECT_TRUE(waitUntil([&] { return musicTitle->property("text").toString() == "Morning Trail"; }))
        << "the row shows " << musicTitle->property("text").toString().toStdString();

    // The picked track plays in the profile's own player.
    tapNamed(QStringLiteral("profileMusicRow"), profile);
    EXPECT_TRUE(waitUntil([&] { return modelOf(profile)->property("musicCurrent").toBool(); }));
    EXPECT_TRUE(waitShown(QStringLiteral("profileMusicSlider"), profile)) << "no progress line shows";
    shot(QStringLiteral("profile-music"));
}

// A member's avatar in a group's conversation opens the member's profile.
TEST_F(ChatInfo, AMembersAvatarOpensTheirProfile)
{
    QQuickItem *conversation = openChat(world::kHikersChat);
    ASSERT_TRUE(conversation);
    // A sender's avatar in the part of the transcript that shows.
    QQuickItem *transcript = waitShown(QStringLiteral("transcriptLayer"), conversation);
    ASSERT_TRUE(transcript);
    QQuickItem *avatar = nullptr;
    (void)quicktest::waitUntilSettled(window, 10000);
    // The one nearest the middle of the transcript, clear of the bars above and below it.
    waitUntil([&] {
        const QRectF area = transcript->mapRectToScene(QRectF(0, 0, transcript->width(), transcript->height()));
        qreal best = area.height();
        for (QQuickItem *item : allShown(QStringLiteral("bubbleAvatar"), transcript)) {
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const qreal off = std::abs(rect.center().y() - area.center().y());
            if (area.contains(rect) && off < best) {
                best = off;
                avatar = item;
            }
        }
        return avatar != nullptr;
    });
    ASSERT_TRUE(avatar) << "no sender's avatar shows in the group";
    shot(QStringLiteral("member-chat"));
    tap(avatar);
    QQuickItem *profile = waitScreen(QStringLiteral("profilePage"), OpenerRegistry::Profile);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(waitUntil([&] { return modelOf(profile) && modelOf(profile)->property("loaded").toBool(); }));
    EXPECT_FALSE(modelOf(profile)->property("isSelf").toBool());
    shot(QStringLiteral("profile-member"));
}

// The drawer's status mark opens the emoji status picker, and its profile button the own
// profile.
TEST_F(ChatInfo, TheDrawerOpensTheOwnStatusAndProfile)
{
    backToStart();
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("profileStatusMark"));
    QObject *pickerPopup = openPopup(QStringLiteral("emojiStatusPicker"));
    ASSERT_TRUE(pickerPopup);
    QQuickItem *picker = pickerPopup->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(waitReached(OpenerRegistry::EmojiStatusPicker));
    QQuickItem *cell = waitShown(QStringLiteral("emojiStatusCell1"), picker);
    ASSERT_TRUE(cell) << "the picker offers no statuses";
    // Each offered status is asked for by its own id, every digit of it.
    QObject *choices = pickerPopup->property("model").value<QObject *>();
    ASSERT_TRUE(choices);
    const QVariantList offered = choices->property("cells").toList();
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        QSet<QString> asked;
        for (const FakeTdRequest &r : fakeTd().requestsOf("getCustomEmojiStickers")) {
            for (const QJsonValue &id : r.request.value(QLatin1String("custom_emoji_ids")).toArray())
                asked.insert(id.toString());
        }
        return std::all_of(offered.begin(), offered.end(),
                           [&](const QVariant &id) { return asked.contains(id.toString()); });
    })) << "the statuses' emoji were asked for by other ids";
    shot(QStringLiteral("emoji-status"));
    // A picked status becomes the account's, and the drawer shows it.
    const qint64 wanted = offered.value(1).toLongLong();
    QPointer<QQuickItem> sheet(picker);
    tap(cell);
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); })) << "the pick left the picker open";
    QObject *drawer = modelOf(waitShown(QStringLiteral("profileView")));
    ASSERT_TRUE(drawer);
    ASSERT_NE(wanted, 0);
    EXPECT_TRUE(waitUntil([&] { return drawer->property("emojiStatusKey").toLongLong() == wanted; }))
        << "the drawer's status is " << drawer->property("emojiStatusKey").toLongLong();
    shot(QStringLiteral("emoji-status-set"));

    tapNamed(QStringLiteral("profileOpenProfile"));
    QQuickItem *profile = waitScreen(QStringLiteral("profilePage"), OpenerRegistry::Profile);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(waitUntil([&] { return modelOf(profile) && modelOf(profile)->property("loaded").toBool(); }));
    EXPECT_TRUE(modelOf(profile)->property("isSelf").toBool());
    EXPECT_TRUE(shown(QStringLiteral("profileEmojiStatus"), profile)) << "the own status does not show by the name";
    shot(QStringLiteral("profile-own"));
}
