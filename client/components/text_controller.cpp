/*
 * Stores the field's text and signals only a real change.
 */
#include "text_controller.h"

void TextController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}
