#pragma once

#include "text_controller.h"

// A text controller whose field shows one bullet per character while the text is not
// revealed; text() is always the real text.
class ObscuringController : public TextController {
    Q_OBJECT
    QML_ELEMENT

    // Whether the field shows the text itself; false when made.
    Q_PROPERTY(bool revealed READ revealed WRITE setRevealed NOTIFY revealedChanged)
    // What the field shows: the text, or one "•" per UTF-16 code unit of it.
    Q_PROPERTY(QString displayText READ displayText NOTIFY displayTextChanged)

public:
    explicit ObscuringController(QObject *parent = nullptr);

    bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    QString displayText() const;

    // One "•" per code unit of the text.
    static QString bullets(const QString &text);

signals:
    void revealedChanged();
    void displayTextChanged();

private:
    bool m_revealed = false;
};
