#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

// The blink of a text field's cursor, as good desktop editors do it: drawn and hidden every
// half period while the field has focus in the active window, and solid once 10 s passed
// without input; hidden while the window is inactive or the field has no focus. Nothing
// ticks while it does not blink. Times come from the app's Clock.
class CursorBlink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The field has keyboard focus.
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    // The field's window is the active one.
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)
    // The cursor is drawn now.
    Q_PROPERTY(bool on READ on NOTIFY onChanged)
    // The cursor blinks now (it is solid or hidden otherwise).
    Q_PROPERTY(bool blinking READ blinking NOTIFY blinkingChanged)

public:
    static constexpr int kHalfPeriodMs = 500;
    static constexpr int kBlinkForMs = 10000;

    explicit CursorBlink(QObject *parent = nullptr);

    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool active);
    bool on() const { return m_on; }
    bool blinking() const { return m_blinking; }

    // Input reached the field (a key, a click, a cursor move): the cursor shows and blinks again.
    Q_INVOKABLE void restart();

signals:
    void focusedChanged();
    void windowActiveChanged();
    void onChanged();
    void blinkingChanged();

private:
    QCoro::Task<> blink(int generation);
    void setOn(bool on);
    void setBlinking(bool blinking);

    bool m_focused = false;
    bool m_windowActive = false;
    bool m_on = false;
    bool m_blinking = false;
    int m_generation = 0;
};
