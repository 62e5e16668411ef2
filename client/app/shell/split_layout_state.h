#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class Preferences;

// Which layout the main view uses for its window size, and the width of the split
// layout's sidebar: the user's choice (dragged, kept in the preferences) or a default that
// follows the window.
class SplitLayoutState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the main tab view model")
    // The main view's size in logical pixels.
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY sizeChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY sizeChanged)
    // Sidebar beside a detail pane (true) or one page at a time.
    Q_PROPERTY(bool split READ isSplit NOTIFY splitChanged)
    // The sidebar's width as shown.
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY sidebarWidthChanged)
    // The width the user chose, or -1 while none.
    Q_PROPERTY(double chosenWidth READ chosenWidthOrNone NOTIFY sidebarWidthChanged)
public:
    static constexpr double kMinWidth = 280;
    static constexpr double kMaxWidth = 480;
    static constexpr double kMinShorterSide = 600;
    static inline const char *const kPreferenceKey = "desktopSidebarWidth";

    explicit SplitLayoutState(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);

    double windowWidth() const { return m_width; }
    void setWindowWidth(double width);
    double windowHeight() const { return m_height; }
    void setWindowHeight(double height);
    bool isSplit() const { return usesSplit(m_width, m_height); }
    double sidebarWidth() const { return shownWidth(m_chosen, m_width); }
    std::optional<double> chosenWidth() const { return m_chosen; }
    double chosenWidthOrNone() const { return m_chosen.value_or(-1); }

    // Landscape with the shorter side at least 600.
    static bool usesSplit(double width, double height);
    // 0.32 of the window width within 320..420.
    static double defaultWidth(double windowWidth);
    // The chosen width (or the default) within 280..min(480, 0.55 of the window width).
    static double shownWidth(std::optional<double> chosen, double windowWidth);

    // A drag of the divider: the width at its start plus the horizontal distance moved.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void dragBy(double dx);
    // The end of a drag stores the chosen width.
    Q_INVOKABLE void endDrag();

signals:
    void sizeChanged();
    void splitChanged();
    void sidebarWidthChanged();

private:
    void load();
    void update(double width, double height);

    std::shared_ptr<Preferences> m_prefs;
    double m_width = 0;
    double m_height = 0;
    std::optional<double> m_chosen;
    double m_dragStart = 0;
};
