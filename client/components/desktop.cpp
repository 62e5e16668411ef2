/*
 * Maps key presses to intents, computes insets and media page bounds, and runs sheets as
 * coroutines. DesktopKeys and DesktopLayout hold the plain rules, and DesktopHelpers wraps them
 * for QML, applying zoom itself and returning other intents as text. Both show functions go
 * through runSheet(), which opens a popup around an AdaptiveSheetState and waits for its finished
 * signal.
 */
#include "desktop.h"

#include "components/overlay_loader.h"
#include "theme/theme_controller.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickItem>
#include <algorithm>

QString ScrollTranscriptKind::text(Value value)
{
    // Indexed by the enum value, so the order must match ScrollTranscriptKind::Value.
    static const char *names[] = {"pageUp", "pageDown", "home", "end"};
    return QStringLiteral("ScrollTranscriptKind.") + QLatin1String(names[value]);
}

namespace {

// Command held (Ctrl, or Meta as its twin), with Shift allowed where shiftOk.
bool command(Qt::KeyboardModifiers mods, bool shiftOk = false)
{
    // Keypad keys carry their own modifier flag; without dropping it, Ctrl with the keypad's minus
    // would not match.
    mods &= ~Qt::KeypadModifier;
    if (shiftOk)
        mods &= ~Qt::ShiftModifier;
    // Equality, not a bit test: Ctrl+Alt, or Ctrl and Meta together, is no command.
    return mods == Qt::ControlModifier || mods == Qt::MetaModifier;
}

bool plain(Qt::KeyboardModifiers mods) { return (mods & ~Qt::KeypadModifier) == Qt::NoModifier; }

} // namespace

std::optional<KeyIntent> DesktopKeys::mainViewIntent(QKeyCombination combination)
{
    const int key = combination.key();
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    using K = KeyIntent::Kind;
    if (key == Qt::Key_Escape && plain(mods))
        return KeyIntent::of(K::Escape);
    if (key == Qt::Key_F && command(mods))
        return KeyIntent::of(K::OpenSearch);
    // command() ignores the keypad flag, so keypad digits are excluded here explicitly. Ctrl+3
    // gives tab index 2.
    if (key >= Qt::Key_1 && key <= Qt::Key_4 && command(mods) && !(mods & Qt::KeypadModifier))
        return KeyIntent::switchTab(key - Qt::Key_1);
    if (key == Qt::Key_Up && plain(mods))
        return KeyIntent::navigate(-1);
    if (key == Qt::Key_Down && plain(mods))
        return KeyIntent::navigate(1);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain(mods))
        return KeyIntent::of(K::ActivateChatList);
    // Shift is allowed because many layouts have plus on the shifted equals key.
    if ((key == Qt::Key_Equal || key == Qt::Key_Plus) && command(mods, true))
        return KeyIntent::zoom(0.1, false);
    if (key == Qt::Key_Minus && command(mods))
        return KeyIntent::zoom(-0.1, false);
    if (key == Qt::Key_0 && command(mods))
        return KeyIntent::zoom(0, true);
    return std::nullopt;
}

std::optional<KeyIntent> DesktopKeys::conversationIntent(QKeyCombination combination, bool hasReplyTarget)
{
    const int key = combination.key();
    // A key with Ctrl, Shift, Alt or Meta is left unbound here, so Shift+Home, for example, does
    // not scroll the transcript.
    if (!plain(combination.keyboardModifiers()))
        return std::nullopt;
    switch (key) {
    case Qt::Key_Escape:
        if (hasReplyTarget)
            return KeyIntent::of(KeyIntent::Kind::ClearReply);
        return std::nullopt;
    case Qt::Key_PageUp:
        return KeyIntent::scrollTranscript(ScrollTranscriptKind::PageUp);
    case Qt::Key_PageDown:
        return KeyIntent::scrollTranscript(ScrollTranscriptKind::PageDown);
    case Qt::Key_Home:
        return KeyIntent::scrollTranscript(ScrollTranscriptKind::Home);
    case Qt::Key_End:
        return KeyIntent::scrollTranscript(ScrollTranscriptKind::End);
    default:
        return std::nullopt;
    }
}

void DesktopKeys::applyZoom(ThemeController &theme, const KeyIntent &intent)
{
    if (intent.kind != KeyIntent::Kind::ZoomInterface)
        return;
    // A reset ignores the delta and the current scale; otherwise steps add up, so 1.0 becomes 1.1
    // after one zoom in.
    theme.setInterfaceScale(intent.zoomReset ? 1.0 : theme.interfaceScale() + intent.zoomDelta);
}

QMarginsF DesktopLayout::withDesktopTitleBarPadding(const QMarginsF &insets)
{
    QMarginsF result = insets;
    // A top inset of 10 becomes 28, while one of 40 stays 40.
    result.setTop(std::max(insets.top(), kTitleBarInset));
    return result;
}

MediaRouteBounds DesktopLayout::mediaRouteBounds(const QSizeF &window, double heightFraction,
                                                 std::optional<double> maxWidth, double maxWidthFraction)
{
    MediaRouteBounds bounds;
    const double wanted = maxWidth ? *maxWidth : window.width() * maxWidthFraction;
    // The order matters: the floor of 480 comes first and the window limit last. At the 0.82
    // fraction, a window 1000 wide gives 820; one 500 wide wants 410, is raised to 480 and ends at
    // 452.
    bounds.maxWidth = std::min(std::max(wanted, 480.0), window.width() - 48);
    // The minimum never exceeds the maximum: a window 400 wide has a maximum of 352, so the
    // minimum drops from 420 to 352 too.
    bounds.minWidth = std::min(420.0, bounds.maxWidth);
    bounds.maxHeight = window.height() * heightFraction;
    bounds.minHeight = std::min(320.0, bounds.maxHeight);
    return bounds;
}

double DesktopHelpers::topInset(double systemInset) const
{
    // The window manager draws the title bar outside the window here: no band for window
    // buttons inside it.
    return systemInset;
}

QVariantMap DesktopHelpers::mediaBounds(double windowWidth, double windowHeight, double heightFraction, double maxWidth,
                                        double maxWidthFraction) const
{
    // QML passes a plain number, so a value below 1 becomes nullopt here and the width fraction
    // decides instead.
    const MediaRouteBounds b = DesktopLayout::mediaRouteBounds(
        QSizeF(windowWidth, windowHeight), heightFraction,
        maxWidth >= 1 ? std::optional<double>(maxWidth) : std::nullopt, maxWidthFraction);
    return {{QStringLiteral("minWidth"), b.minWidth},
            {QStringLiteral("maxWidth"), b.maxWidth},
            {QStringLiteral("minHeight"), b.minHeight},
            {QStringLiteral("maxHeight"), b.maxHeight}};
}

QString DesktopHelpers::handleMainViewKey(int key, int modifiers) const
{
    const auto intent
        = DesktopKeys::mainViewIntent(QKeyCombination(Qt::KeyboardModifiers(modifiers), static_cast<Qt::Key>(key)));
    if (!intent)
        return {};
    using K = KeyIntent::Kind;
    switch (intent->kind) {
    case K::ZoomInterface:
        // Without a current theme controller nothing is scaled, but the key still counts as
        // handled because "zoom" is returned.
        if (ThemeController *theme = ThemeController::current())
            DesktopKeys::applyZoom(*theme, *intent);
        return QStringLiteral("zoom");
    case K::OpenSearch:
        return QStringLiteral("openSearch");
    case K::SwitchTab:
        return QStringLiteral("switchTab:%1").arg(intent->tabIndex);
    case K::NavigateChatList:
        return QStringLiteral("navigate:%1").arg(intent->navigateDelta);
    case K::ActivateChatList:
        return QStringLiteral("activate");
    case K::Escape:
        return QStringLiteral("escape");
    // mainViewIntent() does not produce these two; they belong to conversationIntent().
    case K::ScrollTranscript:
    case K::ClearReply:
        break;
    }
    return {};
}

AdaptiveSheetState::AdaptiveSheetState(QQmlComponent *content, bool barrierDismissible, QObject *parent)
    : QObject(parent),
      m_content(content),
      m_barrierDismissible(barrierDismissible)
{}

// Emits finished with an empty value if the sheet is still open, so a coroutine waiting on it
// resumes.
AdaptiveSheetState::~AdaptiveSheetState() { close(QVariant()); }

void AdaptiveSheetState::close(const QVariant &value)
{
    if (m_closed)
        return;
    // Set before the signal, so a close() made from a connected slot, or later by the destructor,
    // does not finish a second time.
    m_closed = true;
    emit finished(value);
}

namespace {
QCoro::Task<QVariant> runSheet(QQuickItem *context, QString typeName, QQmlComponent *content, bool barrierDismissible,
                               QVariantMap properties)
{
    // It has no parent until the popup exists, so the failure path below has to delete it.
    auto *state = new AdaptiveSheetState(content, barrierDismissible);
    QPointer<QObject> popup = OverlayLoader::open(context, typeName, state, properties);
    if (!popup) {
        delete state;
        co_return QVariant();
    }
    // From here the popup owns the state: destroying the popup destroys the state, whose
    // destructor ends the wait below with an empty value.
    state->setParent(popup);
    const QVariant value = co_await qCoro(state, &AdaptiveSheetState::finished);
    // The guard is null when the popup's own destruction ended the wait. Otherwise deletion is
    // deferred, since this code may be running inside the state's finished signal and the state is
    // the popup's child.
    if (popup)
        popup->deleteLater();
    co_return value;
}
} // namespace

QCoro::Task<QVariant> showAdaptiveSheet(QQuickItem *context, QQmlComponent *content)
{
    return runSheet(context, QStringLiteral("AdaptiveSheet"), content, true, {});
}

QCoro::Task<QVariant> showAdaptiveMediaRoute(QQmlComponent *content, QQuickItem *context, MediaRouteOptions options)
{
    // An absent width limit is passed as 0, in line with mediaBounds(), which takes values below 1
    // as none.
    return runSheet(context, QStringLiteral("AdaptiveMediaRoute"), content, options.barrierDismissible,
                    {{QStringLiteral("heightFraction"), options.heightFraction},
                     {QStringLiteral("maxWidthLimit"), options.maxWidth.value_or(0)},
                     {QStringLiteral("maxWidthFraction"), options.maxWidthFraction}});
}
