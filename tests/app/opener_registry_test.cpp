/*
 * Tests how the registry routes a request to open something. A small scene registers one target
 * that accepts and one that refuses, and the tests call the registry from C++ and look at three
 * results: the returned bool, the opened signal with target and outcome, and the toast shown on
 * refusal. The scene keeps the accepted calls in a list, which lets a test see the context item
 * and arguments that reached the script.
 */
#include "app/shell/opener_registry.h"
#include "components/toast.h"
#include "components/view_fixture.h"
#include "l10n/app_strings.h"
#include "support/qml_warning_guard.h"
#include "support/test_wait.h"

#include <QSignalSpy>

namespace {

// Reads the messages through the toast model rather than the drawn items. A window without a toast
// centre gives an empty list.
QStringList toastTexts(QQuickWindow *window)
{
    QStringList texts;
    if (ToastCenter *center = ToastCenter::forWindow(window)) {
        for (int row = 0; row < center->rowCount(); ++row)
            texts << center->data(center->index(row), ToastCenter::MessageRole).toString();
    }
    return texts;
}

} // namespace

// The registry over a view with toasts: a registered target gets the screen item and the
// entry's arguments; an entry without one, or whose target refuses, shows its fallback.
class OpenerRegistryTest : public ViewTest {
protected:
    // Builds the scene before each test. A failed ASSERT here makes the test framework skip the
    // test body, so the tests can use the pointers without checking them again.
    void SetUp() override
    {
        ViewTest::SetUp();
        // The accepting target assigns a new array made by concat, because pushing into the old
        // one would not signal a change of the property. The refusing target returns false, which
        // the registry must treat like a missing target.
        root = show(QStringLiteral(R"(
import Vesk.App.Shell
Item {
    id: root
    property var calls: []
    property alias registry: registry
    OpenerRegistry { id: registry; view: root }
    ToastHost { anchors.fill: parent }
    Item { id: screen; objectName: "screen" }
    Component.onCompleted: {
        registry.setTarget(OpenerRegistry.StickerSet, (context, setId) => {
            root.calls = root.calls.concat([[context.objectName, setId]])
            return true
        })
        registry.setTarget(OpenerRegistry.Profile, () => false)
    }
}
)"));
        ASSERT_TRUE(root);
        registry = root->property("registry").value<OpenerRegistry *>();
        ASSERT_TRUE(registry);
        screen = find("screen");
    }

    QQuickItem *root = nullptr;
    QQuickItem *screen = nullptr;
    OpenerRegistry *registry = nullptr;
};

TEST_F(OpenerRegistryTest, ARegisteredTargetOpensWithTheScreenAndArguments)
{
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    EXPECT_TRUE(registry->open(OpenerRegistry::StickerSet, screen, {QStringLiteral("4411")}));
    const QVariantList calls = root->property("calls").toList();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().toList(), (QVariantList{QStringLiteral("screen"), QStringLiteral("4411")}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), (QVariantList{int(OpenerRegistry::StickerSet), true}));
    EXPECT_TRUE(toastTexts(view.get()).isEmpty());
}

TEST_F(OpenerRegistryTest, EntriesWithoutATargetShowTheirFallback)
{
    // Opening without a target logs a warning that the test guard would otherwise count as a
    // fault, so it is allowed while this object lives.
    const QmlFaultAllowance allowance(QStringLiteral("(no target)"), "the entries this test opens without a target");
    struct Case {
        OpenerRegistry::Target target;
        const char *toastKey;
    };
    const Case cases[] = {
        {OpenerRegistry::ImageViewer, "composerFeatureUnavailable"},
        {OpenerRegistry::Profile, "composerFeatureUnavailable"}, // its target refuses
        {OpenerRegistry::MiniApp, "miniAppOpenFailed"},
        {OpenerRegistry::Chat, "linkHandlerUnsupportedTelegramLink"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(OpenerRegistry::targetName(c.target).toStdString());
        // A new spy for each case starts empty, so exactly one signal is expected even though the
        // registry is shared by the loop.
        QSignalSpy opened(registry, &OpenerRegistry::opened);
        EXPECT_FALSE(registry->open(c.target, screen));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first(), (QVariantList{int(c.target), false}));
        const QString text = AppStrings::t(QString::fromLatin1(c.toastKey));
        EXPECT_TRUE(waitUntil([&] { return toastTexts(view.get()).contains(text); })) << text.toStdString();
    }
    // Every entry has a fallback.
    for (int target = 0; target < OpenerRegistry::kTargetCount; ++target)
        EXPECT_FALSE(OpenerRegistry::fallbackKey(OpenerRegistry::Target(target)).isEmpty()) << target;
    // The count is one past the last valid target, so it stands for an out-of-range value and must
    // be refused.
    EXPECT_FALSE(registry->open(OpenerRegistry::kTargetCount, screen));
}

TEST_F(OpenerRegistryTest, TheTranscriptRulesReachTheEntries)
{
    const QmlFaultAllowance allowance(QStringLiteral("(no target)"),
                                      "the call and profile entries, which have none here");
    // A call with the chat's peer asks for the call entry; there is none, so its fallback
    // is the refusal.
    EXPECT_EQ(registry->startCall(7, true), AppStrings::t(QStringLiteral("composerFeatureUnavailable")));
    // Created after the call request, so the single record expected below can come only from the
    // profile request.
    QSignalSpy opened(registry, &OpenerRegistry::opened);
    registry->openProfile(7, QStringLiteral("Dana"));
    ASSERT_EQ(opened.size(), 1);
    // Only the target is compared, as the profile target set up for this scene refuses and the
    // outcome is not the point here.
    EXPECT_EQ(opened.first().at(0).toInt(), int(OpenerRegistry::Profile));
}
