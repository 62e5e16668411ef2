/*
 * Exercises the rich text sheet and the location picker that the composer's view model opens, with
 * no window involved. A test prepares the target and the scripted answers, opens a sheet or picker
 * through the view model, edits it, and then submits, sends or cancels. The outcome is read from
 * the lists the target records and from the view model's pointer going back to null. Device
 * positions arrive through the event loop, so those checks wait, while the others read the result
 * straight after the call.
 */
#include "panel_composer_target.h"

#include "chat/composer/composer_view_model.h"
#include "chat/composer/rich_text_composer_model.h"

#include "chat/composer/composer_attachments.h"
#include "support/test_wait.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <gtest/gtest.h>

namespace {

class RichTextFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        vm.setPrompts(&prompts);
        vm.setTarget(&target);
    }
    RichTextComposerModel *open()
    {
        vm.openRichTextComposer();
        return vm.richTextComposer();
    }

    // The view model is handed plain pointers to the two objects above it. Members are destroyed
    // in reverse order, so declaring it last means it goes first and its pointers stay valid for
    // its whole life.
    AnsweringPrompts prompts;
    PanelComposerTarget target;
    ComposerViewModel vm;
};

// A position source that refuses every request, as the system's does when access is denied.
class RefusingSource : public QGeoPositionInfoSource {
public:
    explicit RefusingSource(QObject *parent) : QGeoPositionInfoSource(parent) {}
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 1000; }
    Error error() const override { return AccessError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override
    {
        ++requests;
        // The error is posted to the event loop, so the caller sees it after requestUpdate() has
        // returned, as with a real asynchronous source. Having this object as context drops the
        // posted call if the source is destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { emit errorOccurred(AccessError); }, Qt::QueuedConnection);
    }
    int requests = 0;
};

} // namespace

TEST_F(RichTextFlowTest, LocationTileOpensThePickerAtTheDevicePosition)
{
    auto pressTile = [&] {
        // Set again for each of the three rounds, so every press starts from the same panel.
        vm.setPanel(QStringLiteral("function"));
        vm.attachments()->pressTile(QStringLiteral("location"));
    };
    // A position source with a fix: the picker opens there.
    QBuffer nmea;
    // NMEA writes degrees and minutes together: 4807.038 N is 48 + 7.038 / 60 = 48.1173, and
    // 01131.000 E is 11 + 31 / 60 = 11.516667, the values expected below.
    nmea.setData("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
                 "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    nmea.open(QIODevice::ReadOnly);
    vm.setPositionSourceFactory([&](QObject *parent) {
        auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
        source->setDevice(&nmea);
        return source;
    });
    pressTile();
    ASSERT_TRUE(waitUntil([&] { return vm.locationPicker() != nullptr; }));
    EXPECT_NEAR(vm.locationPicker()->latitude(), 48.1173, 1e-4);
    EXPECT_NEAR(vm.locationPicker()->longitude(), 11.516667, 1e-4);
    // The picker has to be closed between rounds, or the next wait for a non-null picker would be
    // met at once by the old one.
    vm.locationPicker()->back();
    ASSERT_EQ(vm.locationPicker(), nullptr);

    // Access refused, or no source at all: the default position.
    int refused = 0;
    vm.setPositionSourceFactory([&](QObject *parent) {
        auto *source = new RefusingSource(parent);
        // Counts sources that were destroyed, not requests that were refused; one source is
        // created in this round, so the count to wait for is 1.
        QObject::connect(source, &QObject::destroyed, [&] { ++refused; });
        return source;
    });
    pressTile();
    ASSERT_TRUE(waitUntil([&] { return vm.locationPicker() != nullptr; }));
    EXPECT_DOUBLE_EQ(vm.locationPicker()->latitude(), ComposerViewModel::kDefaultLatitude);
    EXPECT_DOUBLE_EQ(vm.locationPicker()->longitude(), ComposerViewModel::kDefaultLongitude);
    vm.locationPicker()->back();
    // The source is let go once it has answered.
    EXPECT_TRUE(waitUntil([&] { return refused == 1; }));

    vm.setPositionSourceFactory([](QObject *) -> QGeoPositionInfoSource * { return nullptr; });
    pressTile();
    // With no source there is nothing to wait for, so the picker must exist as soon as the press
    // returns.
    ASSERT_NE(vm.locationPicker(), nullptr);
    EXPECT_DOUBLE_EQ(vm.locationPicker()->latitude(), ComposerViewModel::kDefaultLatitude);
}

TEST_F(RichTextFlowTest, SendsTheResultAndClearsTheField)
{
    vm.controller()->setTextWithCursorAtEnd(QStringLiteral("draft "));
    vm.controller()->insertCustomEmoji(55, QStringLiteral("😺"));
    RichTextComposerModel *sheet = open();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Rich text message"));
    EXPECT_EQ(sheet->submitText(), QStringLiteral("Send"));
    EXPECT_FALSE(sheet->allowMedia());
    // Custom emoji come in as their emoji, never as private-use codes.
    EXPECT_EQ(sheet->controller()->text(), QStringLiteral("draft 😺"));
    // The text is 8 UTF-16 units long: 5 for the word, 1 for the space and 2 for the emoji. The
    // range covers just the word.
    sheet->controller()->formatRange(0, 5);
    sheet->submit();
    EXPECT_EQ(vm.richTextComposer(), nullptr);
    ASSERT_EQ(target.sent.size(), 1);
    EXPECT_EQ(target.sent.first().text.text, QStringLiteral("draft 😺"));
    // The single entity is the formatted range; the custom emoji arrived as a plain one and adds
    // none.
    EXPECT_EQ(target.sent.first().text.entities.size(), 1);
    EXPECT_TRUE(vm.controller()->text().isEmpty());
}

TEST_F(RichTextFlowTest, BlankResultsOnlyClearACaption)
{
    struct Case {
        const char *name;
        ChatMessagePtr edit;
        bool edited;
    };
    // A new message and a text message may not be blank, so both cases record nothing. A photo
    // still has content without its caption, so there the blank result goes out as an edit.
    const QList<Case> cases{
        {"new message", nullptr, false},
        {"text message", textMessage(5, "text", true, {.contentType = QStringLiteral("messageText")}), false},
        {"photo caption", textMessage(6, "caption", true, {.contentType = QStringLiteral("messagePhoto")}), true},
    };
    for (const Case &c : cases) {
        target.edits.clear();
        target.setEdit(c.edit);
        RichTextComposerModel *sheet = open();
        ASSERT_NE(sheet, nullptr) << c.name;
        if (c.edit) {
            EXPECT_EQ(sheet->title(), QStringLiteral("Edit Message")) << c.name;
        }
        sheet->controller()->setText(QStringLiteral("   "));
        sheet->submit();
        EXPECT_TRUE(target.sent.isEmpty()) << c.name;
        EXPECT_EQ(target.edits.size(), c.edited ? 1 : 0) << c.name;
        if (c.edited) {
            EXPECT_EQ(target.edits.first().messageId, 6);
        }
        // Leaves edit mode so that the next case starts from its own state.
        target.setEdit(nullptr);
    }
}

TEST_F(RichTextFlowTest, PaidMessagesAskFirstAndCancelSendsNothing)
{
    target.setPaidMessageStarCount(5);
    prompts.answer = false;
    RichTextComposerModel *sheet = open();
    sheet->controller()->setText(QStringLiteral("hi"));
    sheet->submit();
    EXPECT_EQ(prompts.questions, QStringList{"composerSendPaidMessageQuestion"});
    EXPECT_TRUE(target.sent.isEmpty());

    prompts.answer = true;
    // The refused round is followed by a freshly opened sheet, so nothing here depends on what
    // became of the first one.
    sheet = open();
    sheet->controller()->setText(QStringLiteral("hi"));
    sheet->submit();
    EXPECT_EQ(target.sent.size(), 1);

    sheet = open();
    sheet->controller()->setText(QStringLiteral("never"));
    sheet->cancel();
    EXPECT_EQ(target.sent.size(), 1);
    EXPECT_EQ(vm.richTextComposer(), nullptr);
}

TEST_F(RichTextFlowTest, LocationPickerSendsThroughTheTarget)
{
    vm.openLocationPicker(39.9087, 116.3974);
    LocationPickerModel *picker = vm.locationPicker();
    ASSERT_NE(picker, nullptr);
    picker->send();
    EXPECT_EQ(vm.locationPicker(), nullptr);
    ASSERT_EQ(target.locations.size(), 1);
    // The recorded pair holds the longitude second, matching the argument order of
    // openLocationPicker().
    EXPECT_DOUBLE_EQ(target.locations.first().second, 116.3974);
}
