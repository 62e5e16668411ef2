#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The accent colour picker: the seven accent colours of the service by index, and a
// no-colour choice (-1) when offered. The choice is handed over only by Save.
class AccentColourPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The index chosen when the page opens; any value outside 0..6 (and -1) selects none.
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY changed)
    // The no-colour swatch is offered.
    Q_PROPERTY(bool allowNone READ allowNone WRITE setAllowNone NOTIFY changed)
    // The current choice.
    Q_PROPERTY(int selected READ selected NOTIFY changed)
    // The swatches in order: {index, colour} (colour empty for no colour).
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)
public:
    explicit AccentColourPickerState(QObject *parent = nullptr);

    int initialIndex() const { return m_initial; }
    void setInitialIndex(int index);
    bool allowNone() const { return m_allowNone; }
    void setAllowNone(bool allow);
    int selected() const { return m_selected; }
    QVariantList swatches() const;

    Q_INVOKABLE void select(int index);

    // The colour of an accent id; invalid for an id outside 0..6.
    Q_INVOKABLE static QColor colour(int id);

signals:
    void changed();

private:
    int m_initial = -1;
    int m_selected = -1;
    bool m_touched = false;
    bool m_allowNone = false;
};
