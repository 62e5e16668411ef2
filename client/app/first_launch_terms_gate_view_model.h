#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;
#include <QQuickWindow>

// The first-launch terms gate: after the first frame it opens the terms sheet over the
// content until the user accepts; the acceptance is kept in the preferences.
class FirstLaunchTermsGateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
    // True while the terms sheet is open.
    Q_PROPERTY(bool sheetShowing READ sheetShowing NOTIFY sheetShowingChanged)
    // The sheet's texts.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(QString privacyLabel READ privacyLabel CONSTANT)
    Q_PROPERTY(QString termsLabel READ termsLabel CONSTANT)
    Q_PROPERTY(QString serviceTermsLabel READ serviceTermsLabel CONSTANT)
    Q_PROPERTY(QString acceptLabel READ acceptLabel CONSTANT)
public:
    static inline const QString kAcceptedKey = QStringLiteral("vesk.terms.accepted.v2");

    explicit FirstLaunchTermsGateViewModel(std::shared_ptr<Preferences> prefs, QObject *parent = nullptr);

    bool sheetShowing() const { return m_sheetShowing; }
    QString title() const;
    QString body() const;
    QString privacyLabel() const;
    QString termsLabel() const;
    QString serviceTermsLabel() const;
    QString acceptLabel() const;

    // A gate over another store checks again after the next frame.
    void setPreferences(std::shared_ptr<Preferences> prefs);

    // Runs the check once the launch screen is gone and the window has drawn a frame.
    Q_INVOKABLE void checkAfterFirstFrame(QQuickWindow *window);
    // Opens the sheet unless it is open already or the terms are accepted.
    void check();
    // The sheet's accept action: stores the acceptance and closes the sheet.
    Q_INVOKABLE void accept();

signals:
    void sheetShowingChanged();

private:
    void setSheetShowing(bool showing);

    std::shared_ptr<Preferences> m_prefs;
    QPointer<QQuickWindow> m_window;
    bool m_sheetShowing = false;
};
