/*
 * Tests the verification code input, the input field with hidden text and the country picker by
 * showing small QML snippets and typing or clicking in them. showApp() loads a snippet and
 * remembers its root, find() searches that root and then the window's overlay, and the input
 * helpers send events to the window, so text lands in whichever item has the focus. Some snippets
 * gather what a part reports in a property on their root, where the test reads it back. After a
 * second showApp() the look-ups go to the latest view.
 */
#include "auth/country.h"
#include "components/obscuring_controller.h"
#include "components/view_fixture.h"
#include "l10n/app_strings.h"
#include "qstring_printer.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QQmlContext>
#include <QQmlProperty>

namespace {

// The login parts offscreen, with screenshots under <output>/auth.
class LoginPartsViewTest : public ViewTest {
protected:
    void SetUp() override
    {
        // Set before the base set-up and before QML loads, since the tests compare English texts
        // such as "Verification code".
        AppStrings::setDefaultLocaleTag(QStringLiteral("en_US"));
        ViewTest::SetUp();
    }

    // Shows the view; later look-ups by name search only in it.
    QQuickItem *showApp(const QString &body, QSize size = {420, 200})
    {
        m_root = show(QStringLiteral("import Vesk.Auth\n") + body, size);
        return m_root;
    }

    // An item by object name inside the shown view, or inside the window's overlay.
    QQuickItem *find(const char *name) const
    {
        const QString wanted = QString::fromLatin1(name);
        if (QQuickItem *item = findIn(m_root, wanted))
            return item;
        // Popups are not inside the shown root: Qt Quick puts them in an overlay item beside it,
        // recognised here by its class name. The search ends with the first overlay, whether or
        // not it holds the name.
        for (QQuickItem *child : view->contentItem()->childItems()) {
            if (child != m_root && QString::fromLatin1(child->metaObject()->className()).contains("Overlay"))
                return findIn(child, wanted);
        }
        return nullptr;
    }

    void shotAuth(const QString &name)
    {
        EXPECT_TRUE(quicktest::waitUntilSettled(view.get())); // box animations end
        const QImage image = view->grabWindow();
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/auth");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
    }

    void shotBothAuth(const QString &name)
    {
        theme->setMode(AppearanceMode::Light);
        shotAuth(name + QStringLiteral("-light"));
        theme->setMode(AppearanceMode::Dark);
        shotAuth(name + QStringLiteral("-dark"));
        theme->setMode(AppearanceMode::Light);
    }

    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Goes through key events, so a filter sees each character alone; commit() is the other way
    // in, with the whole text in one event.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.get(), c.toLatin1());
    }

    // Text put in at once, as a paste or an input method commits it.
    void commit(const QString &text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(view.get(), &event);
    }

    QQuickItem *m_root = nullptr;

    QString boxText(int i) const
    {
        QQuickItem *box = find(qPrintable(QStringLiteral("codeBox%1").arg(i)));
        return box ? box->property("character").toString() : QStringLiteral("<no box>");
    }

    // Counts codeBox0, codeBox1 and so on up to the first name that is not found, so it relies on
    // numbering without gaps.
    int boxCount() const
    {
        int count = 0;
        while (find(qPrintable(QStringLiteral("codeBox%1").arg(count))))
            ++count;
        return count;
    }
};

// %1 takes further properties of the input, such as its length. Each report is added by building a
// new array and assigning it, because a var property does not notice a push into the array it
// holds.
const char *kCodeInput = R"(
Rectangle {
    id: root
    color: AppColors.background
    property var edits: []
    property alias input: code
    VerificationCodeInput {
        id: code
        objectName: "code"
        x: 20; y: 40; width: parent.width - 40
        %1
        onChanged: text => root.edits = root.edits.concat([text])
    }
})";

QQuickItem *codeOf(QQuickItem *root) { return root->property("input").value<QQuickItem *>(); }

QStringList editsOf(QQuickItem *root) { return root->property("edits").toStringList(); }

} // namespace

TEST_F(LoginPartsViewTest, CodeInputTakesTypedAndPastedDigitsUpToItsLength)
{
    QQuickItem *root = showApp(QString::fromLatin1(kCodeInput).arg("length: 5; numeric: true"));
    ASSERT_TRUE(root);
    QQuickItem *code = codeOf(root);
    EXPECT_EQ(boxCount(), 5);
    EXPECT_EQ(code->property("activeBox").toInt(), -1) << "no active box before focus";
    // Five boxes with 8 between them could be (380 - 4 * 8) / 5 = 69.6 wide, so 48 is the upper
    // limit at work.
    EXPECT_DOUBLE_EQ(find("codeBox0")->width(), 48);
    // An attached property is not reachable through property(); QQmlProperty resolves it by name
    // with the item's QML context.
    EXPECT_EQ(QQmlProperty(code, QStringLiteral("Accessible.name"), qmlContext(code)).read().toString(),
              "Verification code");
    shotAuth(QStringLiteral("code-empty"));

    click(code);
    ASSERT_TRUE(waitUntil([&] { return code->property("activeBox").toInt() == 0; }));
    type(QStringLiteral("12"));
    EXPECT_EQ(code->property("code").toString(), "12");
    EXPECT_EQ(code->property("activeBox").toInt(), 2);
    EXPECT_EQ(boxText(0), "1");
    EXPECT_EQ(boxText(2), "");
    shotBothAuth(QStringLiteral("code-typing"));

    // After 12, the a and the dash fall out, 3, 4 and 5 fill the code, and 6 finds no room; none
    // of the three refused keys makes a report.
    type(QStringLiteral("a-3456"));
    EXPECT_EQ(code->property("code").toString(), "12345") << "letters dropped, sixth digit refused";
    EXPECT_EQ(editsOf(root), (QStringList{"1", "12", "123", "1234", "12345"})) << "one report per change";
    EXPECT_EQ(code->property("activeBox").toInt(), 4) << "the last box stays active";
    EXPECT_EQ(find("codeTextInput")->property("text").toString(), "12345");
    shotAuth(QStringLiteral("code-full"));

    // A pasted code with separators keeps its digits, cut to five.
    code->setProperty("text", QString());
    EXPECT_EQ(boxText(0), "");
    // The digits are picked out before the cut: 98-76 543 gives 9876543 and then 98765. Cutting to
    // five characters first would have left 98-76, that is 9876.
    commit(QStringLiteral("98-76 543"));
    EXPECT_EQ(code->property("code").toString(), "98765");
    EXPECT_EQ(editsOf(root).last(), "98765");
    EXPECT_EQ(find("codeTextInput")->property("text").toString(), "98765");
}

// The number of boxes stays between 4 and 8, while the length itself limits the text. So length 3
// gives 4 boxes and room for 3 characters, and length 12 gives 8 boxes, with a counter for what
// does not fit.
TEST_F(LoginPartsViewTest, CodeInputBoxesForShortLongAndUnknownLengths)
{
    {
        QQuickItem *root = showApp(QString::fromLatin1(kCodeInput).arg("length: 3"));
        ASSERT_TRUE(root);
        QQuickItem *code = codeOf(root);
        EXPECT_EQ(boxCount(), 4);
        click(code);
        type(QStringLiteral("1234"));
        EXPECT_EQ(code->property("code").toString(), "123");
        EXPECT_EQ(code->property("activeBox").toInt(), 3) << "the fourth, empty box";
        EXPECT_FALSE(find("codeCounter")->isVisible());
    }
    {
        QQuickItem *root = showApp(QString::fromLatin1(kCodeInput).arg("length: 12"), {560, 200});
        ASSERT_TRUE(root);
        QQuickItem *code = codeOf(root);
        EXPECT_EQ(boxCount(), 8);
        click(code);
        type(QStringLiteral("12345678"));
        EXPECT_FALSE(find("codeCounter")->isVisible());
        type(QStringLiteral("9"));
        // Eight characters fill the boxes and need no counter; the ninth brings it up as 9/12.
        EXPECT_TRUE(find("codeCounter")->isVisible());
        EXPECT_EQ(find("codeCounter")->property("text").toString(), "9/12");
        EXPECT_EQ(boxText(7), "8") << "the ninth character shows in no box";
        EXPECT_EQ(code->property("activeBox").toInt(), 7);
        shotAuth(QStringLiteral("code-counter"));
    }
    {
        // A word code of unknown length is taken whole.
        QQuickItem *root = showApp(QString::fromLatin1(kCodeInput).arg("length: 0; numeric: false"));
        ASSERT_TRUE(root);
        QQuickItem *code = codeOf(root);
        click(code);
        // Length 0 sets no limit, so the 12 characters stay, dash included, and the counter shows
        // the count without a total.
        type(QStringLiteral("apple-banana"));
        EXPECT_EQ(code->property("code").toString(), "apple-banana");
        EXPECT_EQ(find("codeCounter")->property("text").toString(), "12");
        shotAuth(QStringLiteral("code-word"));
    }
    {
        // A narrow area shrinks the boxes, 8 apart.
        QQuickItem *root = showApp(QString::fromLatin1(kCodeInput).arg("length: 6"), {240, 200});
        ASSERT_TRUE(root);
        shotAuth(QStringLiteral("code-narrow"));
        // Width 240 less 40 leaves 200; five gaps of 8 take 40, and 160 / 6 is about 26.67 a box.
        // The next box starts 8 after that, at about 34.67.
        EXPECT_DOUBLE_EQ(find("codeBox0")->width(), (200.0 - 5 * 8) / 6);
        EXPECT_DOUBLE_EQ(find("codeBox1")->x() - find("codeBox0")->x(), (200.0 - 5 * 8) / 6 + 8);
    }
}

// Tries both ways in, keys and a committed text, since a disabled input has to refuse the focus on
// which both depend.
TEST_F(LoginPartsViewTest, DisabledCodeInputTakesNoFocusAndNoText)
{
    QQuickItem *root = showApp(QString::fromLatin1(kCodeInput).arg("length: 5; enabled: false"));
    ASSERT_TRUE(root);
    QQuickItem *code = codeOf(root);
    click(code);
    type(QStringLiteral("123"));
    commit(QStringLiteral("456"));
    EXPECT_EQ(code->property("code").toString(), "");
    EXPECT_EQ(code->property("activeBox").toInt(), -1);
    EXPECT_FALSE(find("codeTextInput")->hasActiveFocus());
    EXPECT_TRUE(editsOf(root).isEmpty());
}

// One input gets its text from a binding on the owner's state, the other from a TextController. In
// both cases a change has to travel both ways: typing reaches the owner, and the owner's clearing
// reaches the input.
TEST_F(LoginPartsViewTest, CodeInputFollowsItsOwnerThroughABindingOrAController)
{
    QQuickItem *root = showApp(QStringLiteral(R"(
        Rectangle {
            id: root
            color: AppColors.background
            property string state: ""
            property alias controller: textController
            TextController { id: textController }
            VerificationCodeInput {
                objectName: "bound"
                x: 20; y: 20; width: 380
                text: root.state
                onChanged: text => root.state = text
            }
            VerificationCodeInput {
                objectName: "controlled"
                x: 20; y: 100; width: 380
                controller: textController
            }
        })"));
    ASSERT_TRUE(root);
    QQuickItem *bound = find("bound");
    QQuickItem *controlled = find("controlled");
    click(bound);
    // No length is given here, and of seven digits five are kept, so the default length is 5.
    type(QStringLiteral("1234567"));
    EXPECT_EQ(root->property("state").toString(), "12345");
    // If typing had assigned the input's text property, the binding would be broken by now and
    // this clear would not arrive.
    root->setProperty("state", QString());
    EXPECT_EQ(bound->property("code").toString(), "") << "the owner's binding still holds";
    // Typed without another click: the focus has outlasted the clear, and the new digits start
    // from an empty code.
    type(QStringLiteral("42"));
    EXPECT_EQ(root->property("state").toString(), "42");

    auto *controller = root->property("controller").value<TextController *>();
    ASSERT_TRUE(controller);
    click(controlled);
    type(QStringLiteral("9x87"));
    EXPECT_EQ(controller->text(), "987");
    controller->clear();
    EXPECT_EQ(controlled->property("code").toString(), "");
    type(QStringLiteral("5"));
    EXPECT_EQ(controller->text(), "5");
}

TEST_F(LoginPartsViewTest, PasswordFieldShowsBulletsUntilToggled)
{
    QQuickItem *root = showApp(QStringLiteral(R"(
        ChatWallpaperLayer {
            id: root
            property alias password: passwordController
            ObscuringController { id: passwordController }
            Column {
                x: 20; y: 20; width: 380; spacing: 14
                InputField { objectName: "password"; width: parent.width; icon: "lock"; hint: "Password"
                    obscure: true; controller: passwordController }
                InputField { objectName: "name"; width: parent.width; icon: "person"; hint: "First name" }
                InputField { objectName: "plainObscured"; width: parent.width; icon: "lock"; hint: "Password"
                    obscure: true }
            }
        })"),
                               {420, 240});
    ASSERT_TRUE(root);
    auto *controller = root->property("password").value<ObscuringController *>();
    ASSERT_TRUE(controller);
    QQuickItem *password = find("password");
    auto *input = password->property("input").value<QQuickItem *>();
    ASSERT_TRUE(input);
    const auto hints = Qt::InputMethodHints(input->property("inputMethodHints").toInt());
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_FALSE(controller->revealed());
    shotAuth(QStringLiteral("fields-empty"));

    click(input);
    type(QStringLiteral("abc"));
    EXPECT_EQ(controller->text(), "abc");
    // Three bullets for three characters, while the controller holds the real text; controller and
    // field must agree on what is displayed.
    EXPECT_EQ(input->property("displayText").toString(), QString::fromUtf8("•••"));
    EXPECT_EQ(controller->displayText(), input->property("displayText").toString());
    shotAuth(QStringLiteral("password-hidden"));

    QQuickItem *toggle = nullptr;
    // Searched inside this field, because the third field is obscured as well and a look-up over
    // the whole view could hit another toggle.
    for (QQuickItem *item : password->findChildren<QQuickItem *>()) {
        if (item->objectName() == "inputFieldToggle")
            toggle = item;
    }
    click(toggle);
    EXPECT_TRUE(controller->revealed());
    EXPECT_EQ(input->property("displayText").toString(), "abc");
    EXPECT_EQ(controller->text(), "abc");
    shotBothAuth(QStringLiteral("password-shown"));
    click(toggle);
    EXPECT_FALSE(controller->revealed());
    EXPECT_EQ(input->property("displayText").toString(), QString::fromUtf8("•••"));

    // A plain field has no toggle and shows its text; hiding without a controller works too.
    QQuickItem *name = find("name");
    auto *nameInput = name->property("input").value<QQuickItem *>();
    click(nameInput);
    type(QStringLiteral("Ann"));
    EXPECT_EQ(name->property("text").toString(), "Ann");
    EXPECT_EQ(nameInput->property("displayText").toString(), "Ann");
    EXPECT_FALSE(Qt::InputMethodHints(nameInput->property("inputMethodHints").toInt()).testFlag(Qt::ImhSensitiveData));
    // This field has obscure set but no controller, so the hiding must come from the field itself.
    auto *plainInput = find("plainObscured")->property("input").value<QQuickItem *>();
    click(plainInput);
    type(QStringLiteral("xy"));
    EXPECT_EQ(plainInput->property("displayText").toString(), QString::fromUtf8("••"));
    EXPECT_EQ(find("plainObscured")->property("text").toString(), "xy");
}

// Follows the picker through two openings: search, clear and choose, then reopen and cancel. picks
// grows by one for each selected signal, so its size tells whether a choice was reported twice.
TEST_F(LoginPartsViewTest, CountryPickerSearchesAndReportsOneChoice)
{
    QQuickItem *root = showApp(QStringLiteral(R"(
        Item {
            id: root
            property var picks: []
            property alias picker: picker
            CountryPickerView {
                id: picker
                onSelected: country => root.picks = root.picks.concat([country.isoCode + " +" + country.dialCode])
            }
        })"),
                               {420, 640});
    ASSERT_TRUE(root);
    QObject *picker = root->property("picker").value<QObject *>();
    QMetaObject::invokeMethod(picker, "open");
    // The picker needs time to open; a click before then could miss its target.
    ASSERT_TRUE(waitUntil([&] { return picker->property("opened").toBool(); }));
    QQuickItem *list = find("countryPickerList");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 166);
    EXPECT_FALSE(find("countryPickerClear")->isVisible());
    EXPECT_EQ(find("countryPickerTitle")->property("text").toString(), "Select country or region");
    shotBothAuth(QStringLiteral("country-picker"));

    click(find("countryPickerSearch"));
    type(QStringLiteral("+44"));
    EXPECT_EQ(list->property("count").toInt(), 2);
    EXPECT_TRUE(find("countryPickerClear")->isVisible());
    shotAuth(QStringLiteral("country-picker-search"));

    click(find("countryPickerClear"));
    EXPECT_EQ(find("countryPickerSearch")->property("text").toString(), "");
    EXPECT_EQ(list->property("count").toInt(), 166);
    EXPECT_TRUE(root->property("picks").toStringList().isEmpty()) << "clearing chooses nothing";

    // No click on the search field first, so this works just if clearing has left the focus there.
    type(QStringLiteral("+44"));
    QQuickItem *row = nullptr;
    // The row has to be both found and visible, as it appears some time after the query. Its
    // object name holds the calling code and the shown name, so the look-up depends on the English
    // locale.
    ASSERT_TRUE(waitUntil([&] { return (row = find("countryRow_44_United Kingdom")) && row->isVisible(); }))
        << "the list makes its rows when it lays out";
    click(row);
    EXPECT_EQ(root->property("picks").toStringList(), QStringList{"GB +44"});
    ASSERT_TRUE(waitUntil([&] { return !picker->property("visible").toBool(); }));
    // Calls choose() directly after the picker has closed, as a late second tap would, with the
    // table's first country; picks must stay at 1.
    QMetaObject::invokeMethod(picker, "choose", Q_ARG(QVariant, QVariant::fromValue(Country::all().first())));
    EXPECT_EQ(root->property("picks").toStringList().size(), 1) << "once only";

    // Opened again: an empty search; Cancel closes without a choice.
    QMetaObject::invokeMethod(picker, "open");
    ASSERT_TRUE(waitUntil([&] { return picker->property("opened").toBool(); }));
    EXPECT_EQ(find("countryPickerSearch")->property("text").toString(), "");
    EXPECT_EQ(find("countryPickerList")->property("count").toInt(), 166);
    click(find("countryPickerCancel"));
    ASSERT_TRUE(waitUntil([&] { return !picker->property("visible").toBool(); }));
    EXPECT_EQ(root->property("picks").toStringList().size(), 1);
}
