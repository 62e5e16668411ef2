/*
 * Opens the session-import sheet from QML and turns its outcome into one awaited value. show()
 * creates the popup with a fresh state object and then waits for finished. The sheet's actions and
 * the destructor all go through finish(), so the wait ends however the sheet goes away.
 */
#include "session_import_sheet_state.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

SessionImportSheetState::SessionImportSheetState(QObject *parent) : QObject(parent) {}

// An unanswered state that is destroyed still emits finished, which releases the waiting show().
SessionImportSheetState::~SessionImportSheetState() { finish(std::nullopt); }

void SessionImportSheetState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void SessionImportSheetState::paste()
{
    if (m_answered)
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QString pasted = clipboard ? clipboard->text().trimmed() : QString();
    if (!pasted.isEmpty())
        setText(pasted);
}

void SessionImportSheetState::submit()
{
    const QString value = m_text.trimmed();
    if (!value.isEmpty())
        finish(value);
}

void SessionImportSheetState::dismiss() { finish(std::nullopt); }

void SessionImportSheetState::finish(std::optional<QString> value)
{
    if (m_answered)
        return;
    // Set before the signal, so handlers read answered as true and a nested call to finish()
    // returns early.
    m_answered = true;
    emit finished(value);
}

QCoro::Task<std::optional<QString>> SessionImportSheetState::show(QQuickItem *context)
{
    if (!context || !context->window())
        co_return std::nullopt;
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        co_return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Auth/SessionImportSheet.qml")));
    if (!component.isReady()) {
        qCWarning(lcAuth) << "SessionImportSheet did not load:" << component.errorString();
        co_return std::nullopt;
    }
    auto *state = new SessionImportSheetState;
    QObject *created = component.createWithInitialProperties(
        {{QStringLiteral("state"), QVariant::fromValue(state)},
         {QStringLiteral("parent"), QVariant::fromValue(context->window()->contentItem())}},
        qmlContext(context));
    if (!created) {
        qCWarning(lcAuth) << "SessionImportSheet did not load:" << component.errorString();
        // The state has no parent yet, so nothing else would delete it.
        delete state;
        co_return std::nullopt;
    }
    QPointer<QObject> popup(created);
    popup->setParent(context->window()->contentItem());
    // The content item owns the popup and the popup owns the state, so both go with the window.
    state->setParent(popup);
    QMetaObject::invokeMethod(popup, "open");
    const std::optional<QString> value = co_await qCoro(state, &SessionImportSheetState::finished);
    // The popup may have been destroyed during the wait.
    if (popup)
        popup->deleteLater();
    co_return value;
}
