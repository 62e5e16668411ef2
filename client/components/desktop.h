#pragma once

#include <QCoro/QCoroTask>
#include <QKeyCombination>
#include <QMarginsF>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSizeF>
#include <QVariant>
#include <optional>

class QQuickItem;
class ThemeController;

namespace ScrollTranscriptKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { PageUp, PageDown, Home, End };
Q_ENUM_NS(Value)
// "ScrollTranscriptKind." and the value's name.
QString text(Value value);
} // namespace ScrollTranscriptKind

// One keyboard intent; two intents of the same kind and values are equal.
struct KeyIntent {
    enum class Kind {
        ZoomInterface,
        ScrollTranscript,
        ActivateChatList,
        NavigateChatList,
        SwitchTab,
        OpenSearch,
        ClearReply,
        Escape
    };
    Kind kind = Kind::Escape;
    double zoomDelta = 0;
    bool zoomReset = false;
    ScrollTranscriptKind::Value scroll = ScrollTranscriptKind::PageUp;
    int navigateDelta = 0;
    int tabIndex = 0;

    static KeyIntent zoom(double delta, bool reset) { return {Kind::ZoomInterface, delta, reset}; }
    static KeyIntent scrollTranscript(ScrollTranscriptKind::Value kind)
    {
        return {Kind::ScrollTranscript, 0, false, kind};
    }
    static KeyIntent navigate(int delta) { return {Kind::NavigateChatList, 0, false, {}, delta}; }
    static KeyIntent switchTab(int index) { return {Kind::SwitchTab, 0, false, {}, 0, index}; }
    static KeyIntent of(Kind kind) { return {kind}; }
    bool operator==(const KeyIntent &) const = default;
};

namespace DesktopKeys {
// The intent the main view binds to a key press; the command key is Ctrl here (and Meta
// is taken as its twin).
std::optional<KeyIntent> mainViewIntent(QKeyCombination key);
// The intent an open conversation binds, in front of the main view's; Escape only while
// a reply target is set, so that it otherwise falls through.
std::optional<KeyIntent> conversationIntent(QKeyCombination key, bool hasReplyTarget);
// Applies a zoom intent to the interface scale (the setter clamps it).
void applyZoom(ThemeController &theme, const KeyIntent &intent);
} // namespace DesktopKeys

// Bounds of a media page in a window.
struct MediaRouteBounds {
    double minWidth = 0;
    double maxWidth = 0;
    double minHeight = 0;
    double maxHeight = 0;
};

namespace DesktopLayout {
constexpr double kTitleBarInset = 28;
// Both top insets raised to at least the title-bar height; the others kept.
QMarginsF withDesktopTitleBarPadding(const QMarginsF &insets);
// Where the two width bounds cross (windows under 528 wide), the window less 48 wins so
// that the page stays inside the window.
MediaRouteBounds mediaRouteBounds(const QSizeF &window, double heightFraction,
                                  std::optional<double> maxWidth = std::nullopt, double maxWidthFraction = 0.82);
} // namespace DesktopLayout

// Layout helpers and key intents for QML.
class DesktopHelpers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DesktopHelpers(QObject *parent = nullptr) : QObject(parent) {}

    // Top inset that content keeps clear of the window's title bar.
    Q_INVOKABLE double topInset(double systemInset = 0) const;
    // Media page bounds: {minWidth, maxWidth, minHeight, maxHeight}; maxWidth below 1 means none.
    Q_INVOKABLE QVariantMap mediaBounds(double windowWidth, double windowHeight, double heightFraction, double maxWidth,
                                        double maxWidthFraction) const;
    // Handles a key in the main view: zoom applied here; the name of any other intent
    // ("openSearch", "switchTab:2" ...) is returned for the view to act on; "" when unbound.
    Q_INVOKABLE QString handleMainViewKey(int key, int modifiers) const;
};

// The state of one open adaptive sheet or media page: it closes once with a value, or
// with none when dismissed or destroyed.
class AdaptiveSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showAdaptiveSheet")

    // The page shown inside.
    Q_PROPERTY(QQmlComponent *content READ content CONSTANT)
    // Whether the barrier dismisses it.
    Q_PROPERTY(bool barrierDismissible READ barrierDismissible CONSTANT)

public:
    AdaptiveSheetState(QQmlComponent *content, bool barrierDismissible, QObject *parent = nullptr);
    ~AdaptiveSheetState() override;

    QQmlComponent *content() const { return m_content; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    bool isClosed() const { return m_closed; }

    // Closes with the value.
    Q_INVOKABLE void close(const QVariant &value);
    // Closes without a value.
    Q_INVOKABLE void dismiss() { close(QVariant()); }

signals:
    void finished(const QVariant &value);

private:
    QQmlComponent *m_content = nullptr;
    bool m_barrierDismissible = true;
    bool m_closed = false;
};

// A picker as a centred sheet; completes with the value it closes with, or none.
QCoro::Task<QVariant> showAdaptiveSheet(QQuickItem *context, QQmlComponent *content);

struct MediaRouteOptions {
    double heightFraction = 0.85;
    bool barrierDismissible = true;
    std::optional<double> maxWidth;
    double maxWidthFraction = 0.82;
};
// A media page as a centred dialog sized for the window.
QCoro::Task<QVariant> showAdaptiveMediaRoute(QQmlComponent *content, QQuickItem *context,
                                             MediaRouteOptions options = {});
