/*
 * Derives the shown text from the real text and the revealed flag on each read, so nothing masked
 * is stored.
 */
#include "obscuring_controller.h"

ObscuringController::ObscuringController(QObject *parent) : TextController(parent)
{
    connect(this, &TextController::textChanged, this, &ObscuringController::displayTextChanged);
}

void ObscuringController::setRevealed(bool revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = revealed;
    emit revealedChanged();
    emit displayTextChanged();
}

QString ObscuringController::displayText() const { return m_revealed ? text() : bullets(text()); }

// A character outside the basic plane takes two code units and so shows two bullets.
QString ObscuringController::bullets(const QString &text) { return QString(text.size(), QChar(0x2022)); }
