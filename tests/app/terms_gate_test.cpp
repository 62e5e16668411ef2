/*
 * Checks when the first-launch terms sheet shows and how a legal document's text is loaded. The
 * gate looks for the acceptance in a preference store under a current key and a legacy key;
 * check() decides whether the sheet shows, accept() closes it and stores the answer, and a change
 * of store leads to a new check after a frame. The document tests drive a separate view model,
 * which ends as Loaded with a text or as Failed with an error.
 */
#include "app/first_launch_terms_gate_view_model.h"
#include "legal/legal_document_view_model.h"

#include "l10n/app_strings.h"
#include "platform/preferences.h"
#include "support/test_wait.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
const QString kKey = QStringLiteral("vesk.terms.accepted.v2");
const QString kLegacyKey = QStringLiteral("quisto.terms.accepted.v2");
} // namespace

TEST(TermsGate, ShowsTheSheetUntilAccepted)
{
    struct Case {
        const char *name;
        std::function<void(Preferences &)> fill;
        bool shows;
    };
    // The last row stores the string "true" where a bool is expected; that does not count as
    // acceptance, so the sheet shows.
    const Case cases[] = {
        {"absent", [](Preferences &) {}, true},
        {"false", [](Preferences &p) { p.setBool(kKey, false); }, true},
        {"true", [](Preferences &p) { p.setBool(kKey, true); }, false},
        {"legacy true", [](Preferences &p) { p.setBool(kLegacyKey, true); }, false},
        {"legacy false", [](Preferences &p) { p.setBool(kLegacyKey, false); }, true},
        {"new false over legacy true",
         [](Preferences &p) {
             // A false under the current key outranks the legacy true; the legacy answer counts
             // when the current key is absent.
             p.setBool(kKey, false);
             p.setBool(kLegacyKey, true);
         },
         true},
        {"mistyped", [](Preferences &p) { p.setString(kKey, "true"); }, true},
    };
    for (const Case &c : cases) {
        auto prefs = std::make_shared<MemoryPreferences>();
        c.fill(*prefs);
        FirstLaunchTermsGateViewModel gate(prefs);
        gate.check();
        EXPECT_EQ(gate.sheetShowing(), c.shows) << c.name;
    }
}

TEST(TermsGate, LegacyAcceptanceIsCopiedForward)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    prefs->setBool(kLegacyKey, true);
    FirstLaunchTermsGateViewModel gate(prefs);
    gate.check();
    EXPECT_FALSE(gate.sheetShowing());
    EXPECT_EQ(prefs->getBool(kKey), std::optional<bool>(true));
    // The legacy entry has to survive the copy unchanged.
    EXPECT_EQ(prefs->getBool(kLegacyKey), std::optional<bool>(true));
}

TEST(TermsGate, OneSheetAtATimeAndAcceptStores)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    FirstLaunchTermsGateViewModel gate(prefs);
    QSignalSpy changes(&gate, &FirstLaunchTermsGateViewModel::sheetShowingChanged);
    gate.check();
    // The second check finds the sheet already up and must not signal again, hence the single
    // change counted below.
    gate.check();
    EXPECT_TRUE(gate.sheetShowing());
    EXPECT_EQ(changes.count(), 1);

    gate.accept();
    EXPECT_FALSE(gate.sheetShowing());
    EXPECT_EQ(prefs->getBool(kKey), std::optional<bool>(true));
    gate.check();
    EXPECT_FALSE(gate.sheetShowing());
}

TEST(TermsGate, ChecksAfterTheFirstFrameAndAgainForAnotherStore)
{
    auto accepted = std::make_shared<MemoryPreferences>();
    accepted->setBool(kKey, true);
    FirstLaunchTermsGateViewModel gate(accepted);
    QQuickWindow window;
    window.resize(200, 200);
    window.show();
    gate.checkAfterFirstFrame(&window);
    QSignalSpy changes(&gate, &FirstLaunchTermsGateViewModel::sheetShowingChanged);
    window.update();
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.sheetShowing());

    // This store is empty, so the sheet is due, but not at once: the flag is still false when the
    // call returns and turns true once waitUntil lets a frame through.
    gate.setPreferences(std::make_shared<MemoryPreferences>());
    EXPECT_FALSE(gate.sheetShowing()) << "checked before the frame";
    ASSERT_TRUE(waitUntil([&] { return gate.sheetShowing(); }));
}

TEST(LegalDocuments, EachDocumentLoadsItsText)
{
    struct Case {
        LegalDocument::Document document;
        const char *titleKey;
        const char *heading;
    };
    const Case cases[] = {
        {LegalDocument::Privacy, "aboutPrivacyPolicy", "# Vesk Privacy Policy"},
        {LegalDocument::Terms, "aboutTermsOfService", "# Vesk Terms of Service"},
        {LegalDocument::Licenses, "aboutOpenSourceLicenses", "# Open Source Licenses"},
    };
    for (const Case &c : cases) {
        LegalDocumentViewModel model;
        model.setDocument(c.document);
        // Read right after setDocument with no wait between, so the load has to finish inside that
        // call.
        EXPECT_EQ(model.status(), LegalDocumentViewModel::Loaded) << c.titleKey;
        EXPECT_TRUE(model.text().startsWith(c.heading)) << c.titleKey;
        EXPECT_EQ(model.title(), AppStrings::t(c.titleKey));
        EXPECT_TRUE(model.errorText().isEmpty());
    }
}

TEST(LegalDocuments, MissingTextShowsAnError)
{
    LegalDocumentViewModel model;
    // A path without a resource must leave the text empty and name the file in the error.
    model.loadFrom(":/assets/legal/missing.md");
    EXPECT_EQ(model.status(), LegalDocumentViewModel::Failed);
    EXPECT_TRUE(model.text().isEmpty());
    EXPECT_TRUE(model.errorText().contains("missing.md"));
}
