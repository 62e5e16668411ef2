// Creating groups and channels over the scripted world: the requests in their order, the
// photo, partial failures the user is told of, the channel's type step and its username
// check, and the photos a user picks.
#include "chat/info/chat_info_fixture.h"
#include "chat/media/edited_image_files.h"
#include "contacts/avatar_photo.h"
#include "contacts/create_channel_view_model.h"
#include "contacts/create_group_view_model.h"
#include "contacts_fixture.h"
#include "l10n/app_strings.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QVariantMap>
#include <QtEndian>
#include <sys/stat.h>

namespace {

QVariantMap member(qint64 id, const char *name) { return {{"userId", id}, {"name", QString::fromUtf8(name)}}; }

// A TDLib error in its JSON form. The code is 400 for each of them, so the scripted failures
// differ only in their message.
QJsonObject errorAnswer(const char *message)
{
    return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", QString::fromLatin1(message)}};
}

// Gives each test a temporary folder with a small real photo, sends edited image files to a
// subfolder of it and records the prompts. The photo picker and the image folder are set through
// static calls and so outlast a test, which is why teardown resets both.
class CreationTest : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        // Set before any photo is prepared, so the prepared copies land in the test's temporary
        // folder and are removed together with it.
        EditedImageFiles::setDirectoryForTests(files.path() + QStringLiteral("/private"));
        photo = files.path() + QStringLiteral("/photo.jpg");
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // A file that could not be written would make the photo tests fail for the wrong reason,
        // so setup stops here.
        ASSERT_TRUE(image.save(photo));
    }
    void TearDown() override
    {
        AvatarPhoto::setPicker({});
        EditedImageFiles::setDirectoryForTests({});
        ContactsTest::TearDown();
    }

    QTemporaryDir files;
    QString photo;
    RecordingPrompts prompts;
};

} // namespace

TEST_F(CreationTest, AGroupIsCreatedWithItsPhotoAndMembersInOrder)
{
    CreateGroupViewModel m(client.get());
    m.setPrompts(&prompts);
    // The order matters: the user_ids of addChatMembers are compared below with this same
    // sequence.
    m.setMembers({member(world::kGus, "Gus Ortiz"), member(world::kDana, "Dana Cole"), member(world::kEli, "Eli")});
    m.setName(QStringLiteral("  "));
    ASSERT_TRUE(m.setAvatarFile(photo));
    QSignalSpy created(&m, &CreateGroupViewModel::created);
    m.create();
    // Only the created signal is awaited, yet the photo and member requests are read right after
    // it. The model therefore has to send both before it reports the group as created.
    ASSERT_TRUE(waitUntil([&] { return created.count() == 1; }));
    // A blank name gives the localised "Group chat".
    const QString title = AppStrings::t(QStringLiteral("chatInfoGroupChat"));
    EXPECT_EQ(created.first().at(1).toString(), title);
    const QJsonObject creation = sent("createNewSupergroupChat").first().request;
    EXPECT_EQ(creation.value("title").toString(), title);
    // The same request creates groups and channels, and is_channel is what tells them apart; the
    // channel test below expects true.
    EXPECT_FALSE(creation.value("is_channel").toBool());
    const qint64 chatId = created.first().at(0).toLongLong();
    EXPECT_EQ(at(sent("setChatPhoto").first().request, {"photo", "photo", "path"}).toString(), photo);
    EXPECT_EQ(sent("addChatMembers").first().request.value("user_ids").toArray(),
              (QJsonArray{world::kGus, world::kDana, world::kEli}));
    // The members must go to the chat whose id the created signal carries.
    EXPECT_EQ(sent("addChatMembers").first().request.value("chat_id").toInteger(), chatId);
    EXPECT_TRUE(prompts.toasts.isEmpty()) << prompts.toasts.join(u'|').toStdString();
    // Without a photo none is sent.
    CreateGroupViewModel plain(client.get());
    plain.setName(QStringLiteral("Hikers 🥾 מטיילים"));
    QSignalSpy plainCreated(&plain, &CreateGroupViewModel::created);
    plain.create();
    ASSERT_TRUE(waitUntil([&] { return plainCreated.count() == 1; }));
    // Still 1, the request of the first group. The second one had no photo and so adds none.
    EXPECT_EQ(sent("setChatPhoto").size(), 1);
    EXPECT_EQ(plainCreated.first().at(1).toString(), QStringLiteral("Hikers 🥾 מטיילים"));
}

TEST_F(CreationTest, AGroupWhosePhotoOrMembersFailedSaysSo)
{
    // Only the photo request fails here. The group itself is still created, so the created signal
    // has to come along with the notice.
    fake.answer(QStringLiteral("setChatPhoto"), errorAnswer("PHOTO_INVALID"));
    CreateGroupViewModel m(client.get());
    m.setPrompts(&prompts);
    // The world cannot add a user it does not know.
    m.setMembers({member(world::kDana, "Dana"), member(999999, "Ghost"), member(999998, "Shade")});
    ASSERT_TRUE(m.setAvatarFile(photo));
    QSignalSpy created(&m, &CreateGroupViewModel::created);
    m.create();
    ASSERT_TRUE(waitUntil([&] { return created.count() == 1 && !prompts.toasts.isEmpty(); }));
    // One notice covers both failures: true stands for the photo, and 2 for the two unknown users.
    // Dana was added and is not counted.
    EXPECT_EQ(prompts.toasts, QStringList{CreateGroupViewModel::partialNotice(true, 2)});
    EXPECT_TRUE(prompts.toasts.first().contains(u'2'));

    // Every member refused: all of them are named.
    fake.answer(QStringLiteral("addChatMembers"), errorAnswer("USER_PRIVACY_RESTRICTED"));
    // Without this the wait below would be met at once by the first group's notice.
    prompts.toasts.clear();
    CreateGroupViewModel refused(client.get());
    refused.setPrompts(&prompts);
    refused.setMembers({member(world::kDana, "Dana"), member(world::kEli, "Eli")});
    refused.create();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    // No photo was set, so the flag is false although setChatPhoto would still answer with an
    // error. Both members were refused, which gives 2.
    EXPECT_EQ(prompts.toasts, QStringList{CreateGroupViewModel::partialNotice(false, 2)});
}

TEST_F(CreationTest, AFailedGroupCreationKeepsEverythingForAnotherTry)
{
    // Fails the first request of the sequence, so there is no chat to which a photo or members
    // could be added.
    fake.answer(QStringLiteral("createNewSupergroupChat"), errorAnswer("CHANNELS_TOO_MUCH"));
    CreateGroupViewModel m(client.get());
    m.setPrompts(&prompts);
    m.setName(QStringLiteral("Team"));
    m.setMembers({member(world::kDana, "Dana")});
    QSignalSpy created(&m, &CreateGroupViewModel::created);
    m.create();
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"createGroupFailed"});
    // The model has to leave the creating state and keep the name and the members, so that another
    // call to create can use them.
    EXPECT_FALSE(m.creating());
    EXPECT_EQ(m.name(), "Team");
    EXPECT_EQ(m.members()->count(), 1);
    EXPECT_EQ(created.count(), 0);
    // A failed creation ends the sequence: no members are sent, and the created signal does not
    // come.
    EXPECT_TRUE(sent("addChatMembers").isEmpty());
}

TEST_F(CreationTest, APrivateChannelGetsItsInviteLinkAndSubscribers)
{
    CreateChannelViewModel m(client.get());
    m.setPrompts(&prompts);
    // A blank name bars a channel from being created, while a group with a blank name falls back
    // to the localised title.
    m.setName(QStringLiteral("   "));
    EXPECT_FALSE(m.canCreate());
    m.setName(QStringLiteral("Новости 📰"));
    m.setDescription(QStringLiteral("  Daily  "));
    ASSERT_TRUE(m.canCreate());
    m.createChannel();
    ASSERT_TRUE(waitUntil([&] { return m.step() == 1 && !m.inviteLink().isEmpty(); }));
    const QJsonObject creation = sent("createNewSupergroupChat").first().request;
    EXPECT_TRUE(creation.value("is_channel").toBool());
    // The description is trimmed before it is sent: "  Daily  " arrives as "Daily".
    EXPECT_EQ(creation.value("description").toString(), "Daily");
    EXPECT_TRUE(sent("setChatPhoto").isEmpty());
    EXPECT_EQ(sent("createChatInviteLink").size(), 1);
    // Private: straight to the subscribers without any username request.
    m.finishTypeStep();
    // Checked without waiting: for a private channel finishTypeStep moves on within the call,
    // since it has no request to wait for.
    EXPECT_EQ(m.step(), 2);
    EXPECT_TRUE(sent("checkChatUsername").isEmpty());
    EXPECT_TRUE(sent("setSupergroupUsername").isEmpty());
    QSignalSpy opened(&m, &CreateChannelViewModel::openChatRequested);
    m.inviteMembers({world::kDana, world::kEli});
    // The request to open the chat ends the flow. The subscribers must have been sent by then, as
    // they are read right after this wait.
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(opened.first().at(0).toLongLong(), m.chatId());
    EXPECT_EQ(opened.first().at(1).toString(), QStringLiteral("Новости 📰"));
    EXPECT_EQ(sent("addChatMembers").first().request.value("user_ids").toArray(),
              (QJsonArray{world::kDana, world::kEli}));
    EXPECT_TRUE(prompts.toasts.isEmpty());
}

TEST_F(CreationTest, APublicChannelsUsernameIsCheckedForTheTextInTheField)
{
    // With the manual clock the quiet time after typing passes only when the test advances it, so
    // the state can be examined before the check is sent.
    FakeClock manual(FakeClock::Mode::Manual);
    CreateChannelViewModel m(client.get());
    m.setPrompts(&prompts);
    m.setName(QStringLiteral("Channel"));
    m.setUsername(QStringLiteral("@abcde"));
    m.createChannel();
    ASSERT_TRUE(waitUntil([&] { return m.step() == 1; }));
    // Private at first: the typed name waits; switching to public checks it.
    EXPECT_EQ(m.usernameState(), QString());
    m.setPublic(true);
    // The state is "checking" as soon as a check is due, before the quiet time has passed and
    // before any request is sent.
    EXPECT_EQ(m.usernameState(), "checking");
    // Finishing while the check is still open is refused: the user gets a toast and the step stays
    // at 1. The toast is taken out of the list as it is compared.
    m.finishTypeStep();
    EXPECT_EQ(prompts.toasts.takeFirst(), "createChannelUsernameUnavailable");
    EXPECT_EQ(m.step(), 1);
    manual.advance(CreateChannelViewModel::kUsernameQuietTime);
    ASSERT_TRUE(waitUntil([&] { return m.usernameState() == "available"; }));
    // The field was given "@abcde", but the request asks for the name without the leading @.
    EXPECT_EQ(sent("checkChatUsername").first().request.value("username").toString(), "abcde");

    // The asks column tells whether the text leads to a request. Names of 3 and of 1000 letters
    // are judged invalid locally, while "9start" is sent and becomes invalid only through the
    // answer.
    const struct {
        QString text;
        const char *state;
        bool asks;
    } cases[] = {
        {QStringLiteral(""), "", false},
        {QStringLiteral("abc"), "invalid", false},
        {QString(1000, u'a'), "invalid", false},
        {QStringLiteral("dana_c"), "unavailable", true},
        {QStringLiteral("9start"), "invalid", true},
        {QStringLiteral("fresh_name"), "available", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        const qsizetype asked = sent("checkChatUsername").size();
        m.setUsername(c.text);
        manual.advance(CreateChannelViewModel::kUsernameQuietTime);
        // Only a text that is sent has an answer to wait for. For the others, settling gives an
        // unwanted request time to show up before the requests are counted.
        if (c.asks) {
            ASSERT_TRUE(waitUntil([&] { return m.usernameState() != "checking"; }));
        }
        settle();
        EXPECT_EQ(m.usernameState(), QLatin1StringView(c.state));
        // Each case is measured against the requests sent before it, so a text judged locally must
        // leave the number as it was.
        EXPECT_EQ(sent("checkChatUsername").size(), asked + (c.asks ? 1 : 0));
    }

    // An answer for a name no longer in the field is dropped.
    fake.delay(QStringLiteral("checkChatUsername"), 150);
    m.setUsername(QStringLiteral("dana_c"));
    manual.advance(CreateChannelViewModel::kUsernameQuietTime);
    // The text is replaced only once the request for "dana_c" is out. Replaced any earlier, the
    // name might never be sent, and there would be no outdated answer to drop.
    ASSERT_TRUE(waitUntil([&] { return sent("checkChatUsername").last().request.value("username") == "dana_c"; }));
    QStringList states;
    // Records each state from here on. The table showed that "dana_c" is unavailable, so that word
    // among the states would mean that the late answer was applied to the new text.
    QObject::connect(&m, &CreateChannelViewModel::usernameStateChanged, [&] { states << m.usernameState(); });
    m.setUsername(QStringLiteral("other_name"));
    // Both checks are answered in order: the taken name's first, for a text no longer there.
    manual.advance(CreateChannelViewModel::kUsernameQuietTime);
    ASSERT_TRUE(waitUntil([&] { return m.usernameState() == "available"; }));
    EXPECT_EQ(sent("checkChatUsername").last().request.value("username").toString(), "other_name");
    EXPECT_FALSE(states.contains("unavailable")) << states.join(u',').toStdString();

    m.finishTypeStep();
    // A public channel has to set its username first, so step 2 is awaited here and not checked at
    // once as it is for a private one.
    ASSERT_TRUE(waitUntil([&] { return m.step() == 2; }));
    EXPECT_EQ(sent("setSupergroupUsername").first().request.value("username").toString(), "other_name");
    // Skip opens the channel without adding anybody.
    QSignalSpy opened(&m, &CreateChannelViewModel::openChatRequested);
    m.openChannel();
    // Checked without waiting, since skipping sends no request first.
    EXPECT_EQ(opened.count(), 1);
    EXPECT_TRUE(sent("addChatMembers").isEmpty());
}

TEST_F(CreationTest, PickedPhotosArePreparedPrivatelyOrRefusedWithAReason)
{
    // A large photo: scaled to 1280 wide, written with mode 0600 into the private folder.
    const QString big = files.path() + QStringLiteral("/big.jpg");
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(big));
    const AvatarPhoto::Prepared prepared = AvatarPhoto::prepare(big);
    ASSERT_TRUE(prepared.errorKey.isEmpty());
    // The prepared photo is a new file in the folder that EditedImageFiles manages; the picked
    // file is not used in place.
    EXPECT_TRUE(EditedImageFiles::owns(prepared.path));
    EXPECT_EQ(QImage(prepared.path).width(), AvatarPhoto::kMaxWidth);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(prepared.path).constData(), &info), 0);
    // The mask removes the file type bits and leaves the permissions; 0600 lets the owner read and
    // write and gives nobody else access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Not an image, empty, missing, and an image that claims 20,000 × 20,000 pixels.
    const QString text = files.path() + QStringLiteral("/notes.jpg");
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("this is not an image");
    textFile.close();
    const QString empty = files.path() + QStringLiteral("/empty.png");
    // Opening for writing creates the file, and the temporary QFile closes it straight away, which
    // leaves it with no bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString huge = files.path() + QStringLiteral("/huge.png");
    {
        // Starts from a valid PNG of one pixel and rewrites its header, so a very small file
        // claims 400 million pixels. No such image has to be built or stored.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
        // The header's width and height, and its checksum.
        qToBigEndian<quint32>(20000, png.data() + 16);
        qToBigEndian<quint32>(20000, png.data() + 20);
        // The offsets follow the PNG layout: 8 signature bytes, a 4-byte length, the chunk type at
        // 12, the width at 16 and the height at 20. The checksum covers the type and the 13 header
        // bytes, so 12 up to and including 28, and is stored at 29.
        quint32 crc = 0xffffffffu;
        for (int i = 12; i < 29; ++i) {
            crc ^= quint8(png.at(i));
            // CRC-32 one bit at a time. 0u - (crc & 1u) has all bits set when the lowest bit is 1
            // and is 0 otherwise, so the polynomial is mixed in only when a 1 is shifted out.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        // The final inversion belongs to the algorithm. With a checksum that does not match, a
        // decoder may take the file for a damaged one, and the case would not reach the size limit
        // it is meant for.
        qToBigEndian<quint32>(~crc, png.data() + 29);
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    const struct {
        QString path;
        const char *error;
    } refused[] = {{text, "contactsPhotoUnusable"},
                   {empty, "contactsPhotoUnusable"},
                   {files.path() + QStringLiteral("/missing.jpg"), "contactsPhotoUnusable"},
                   {huge, "contactsPhotoTooLarge"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.path.toStdString());
        const AvatarPhoto::Prepared p = AvatarPhoto::prepare(c.path);
        // A refusal has a key and no path, the reverse of the large photo above, which had a path
        // and no key.
        EXPECT_TRUE(p.path.isEmpty());
        EXPECT_EQ(p.errorKey, QLatin1StringView(c.error));
    }

    // Through the creation page: a refused pick keeps the photo there was and says why.
    CreateGroupViewModel m(client.get());
    m.setPrompts(&prompts);
    ASSERT_TRUE(m.setAvatarFile(photo));
    AvatarPhoto::setPicker([text]() -> QCoro::Task<QString> { co_return text; });
    m.pickAvatar();
    // Picking is asynchronous, so the toast is awaited before the photo is compared.
    ASSERT_TRUE(waitUntil([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"contactsPhotoUnusable"});
    EXPECT_EQ(m.avatarPath(), photo);
    AvatarPhoto::setPicker([big]() -> QCoro::Task<QString> { co_return big; });
    m.pickAvatar();
    ASSERT_TRUE(waitUntil([&] { return m.avatarPath() != photo; }));
    // setAvatarFile kept the path it was given, whereas a picked photo goes through preparation
    // and ends as a copy in the private folder.
    EXPECT_TRUE(EditedImageFiles::owns(m.avatarPath()));

    // With the page's editor: the edited copy becomes the photo and the prepared one goes;
    // leaving the editor keeps the photo there was.
    m.setEditsPhotos(true);
    // From here on a pick does not replace the photo. It ends in photoEditRequested, whose first
    // argument is the path of the prepared copy.
    QSignalSpy edits(&m, &ChatCreationModel::photoEditRequested);
    const QString before = m.avatarPath();
    // The picker set above is still in place and returns the large photo again.
    m.pickAvatar();
    ASSERT_TRUE(waitUntil([&] { return edits.count() == 1; }));
    const QString copy = edits.first().at(0).toString();
    EXPECT_EQ(m.avatarPath(), before);
    // The first argument is the edited file, the second the prepared copy. With no edited file the
    // photo stays as it was, but the copy is deleted, since nothing else would use it.
    m.takeEditedPhoto(QString(), copy);
    EXPECT_EQ(m.avatarPath(), before);
    EXPECT_FALSE(QFile::exists(copy));
    m.pickAvatar();
    ASSERT_TRUE(waitUntil([&] { return edits.count() == 2; }));
    const QString edited = files.path() + QStringLiteral("/edited.png");
    ASSERT_TRUE(QImage(20, 20, QImage::Format_RGB32).save(edited));
    // Now there is an edited file: it becomes the photo under its own path, and the prepared copy
    // of this second pick is deleted as well.
    m.takeEditedPhoto(edited, edits.last().at(0).toString());
    EXPECT_EQ(m.avatarPath(), edited);
    EXPECT_FALSE(QFile::exists(edits.last().at(0).toString()));
}
