/*
 * Decides, after a drawn frame, whether the terms sheet has to open over the content.
 * checkAfterFirstFrame() waits for the launch screen's release or, when that is not held, for the
 * window's next frame; check() then reads the stored acceptance. Accepted terms let the content
 * count as the first screen, otherwise the sheet opens and its frame is marked instead. accept()
 * stores the answer and closes the sheet.
 */
#include "first_launch_terms_gate_view_model.h"

#include "components/first_screen.h"
#include "l10n/app_strings.h"
#include "launch_screen.h"
#include "legal/legal_document.h"
#include "platform/preferences.h"
#include "platform/prefs_migration.h"

#include <QLoggingCategory>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcTermsGate, "vesk.app.terms")

FirstLaunchTermsGateViewModel::FirstLaunchTermsGateViewModel(std::shared_ptr<Preferences> prefs, QObject *parent)
    : QObject(parent),
      m_prefs(std::move(prefs))
{}

void FirstLaunchTermsGateViewModel::setPreferences(std::shared_ptr<Preferences> prefs)
{
    if (prefs == m_prefs)
        return;
    m_prefs = std::move(prefs);
    // Does nothing while no window is known; the first call with a window then checks the new
    // store.
    checkAfterFirstFrame(m_window);
}

void FirstLaunchTermsGateViewModel::checkAfterFirstFrame(QQuickWindow *window)
{
    if (!window)
        return;
    m_window = window;
    QPointer<FirstLaunchTermsGateViewModel> self(this);
    auto afterFrame = [self, window = QPointer<QQuickWindow>(window)] {
        if (!self || !window)
            return;
        // The slot shares its own connection so that it can end it after one frame. It is queued
        // because a threaded render loop emits frameSwapped from the render thread, while check()
        // belongs on this object's thread.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(
            window, &QQuickWindow::frameSwapped, self,
            [self, connection] {
                disconnect(*connection);
                if (self)
                    self->check();
            },
            Qt::QueuedConnection);
        // Asks for a frame, since an idle window may draw none and the check would then not run.
        window->update();
    };
    LaunchScreen &launch = LaunchScreen::shared();
    if (!launch.isHeld()) {
        afterFrame();
        return;
    }
    // The launch screen goes after the first frame that shows the views, the gate's among
    // them: that frame is the one to check after, with no frame more.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&launch, &LaunchScreen::released, this, [self, connection] {
        disconnect(*connection);
        if (self)
            self->check();
    });
}

void FirstLaunchTermsGateViewModel::check()
{
    // Without a store nothing is decided: neither the sheet opens nor is the content allowed as
    // the first screen.
    if (m_sheetShowing || !m_prefs)
        return;
    const std::optional<bool> accepted = PrefsMigration::getBool(*m_prefs, kAcceptedKey);
    // A missing value counts as not accepted, so a first launch gets the sheet.
    if (accepted.value_or(false)) {
        // The content under the gate is the first screen: its own frame marks it.
        FirstScreen::shared().allowContent();
        return;
    }
    qCInfo(lcTermsGate) << "terms not accepted yet; showing the terms sheet";
    // Opened before the mark is requested, so that the next frame is one with the sheet showing.
    setSheetShowing(true);
    FirstScreen::shared().markAfterNextFrame(m_window);
}

void FirstLaunchTermsGateViewModel::accept()
{
    if (!m_prefs)
        return;
    m_prefs->setBool(kAcceptedKey, true);
    // Read back before the sheet closes: if the write did not take, closing would let the user
    // pass now and ask again at the next start. A missing value keeps the sheet open as well.
    if (m_prefs->getBool(kAcceptedKey) != true) {
        qCWarning(lcTermsGate) << "acceptance of the terms was not stored; the sheet stays open";
        return;
    }
    setSheetShowing(false);
}

void FirstLaunchTermsGateViewModel::setSheetShowing(bool showing)
{
    // Signals real changes only, so that bindings are not evaluated again for the same value.
    if (m_sheetShowing == showing)
        return;
    m_sheetShowing = showing;
    emit sheetShowingChanged();
}

QString FirstLaunchTermsGateViewModel::title() const { return AppStrings::t(QStringLiteral("loginTermsTitle")); }
QString FirstLaunchTermsGateViewModel::body() const { return AppStrings::t(QStringLiteral("loginTermsBody")); }
QString FirstLaunchTermsGateViewModel::privacyLabel() const
{
    // Uses the title key of the legal document itself, so that label and title share one
    // translation.
    return AppStrings::t(LegalDocument::titleKey(LegalDocument::Privacy));
}
QString FirstLaunchTermsGateViewModel::termsLabel() const
{
    return AppStrings::t(LegalDocument::titleKey(LegalDocument::Terms));
}
QString FirstLaunchTermsGateViewModel::serviceTermsLabel() const
{
    return AppStrings::t(QStringLiteral("loginTermsOpenTelegram"));
}
QString FirstLaunchTermsGateViewModel::acceptLabel() const { return AppStrings::t(QStringLiteral("loginTermsAccept")); }
