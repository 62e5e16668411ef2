#pragma once

#include "app_strings.h"

#include <QObject>
#include <QPointer>
#include <functional>

// Where the wording of the applied TDLib language pack comes from. The pack controller,
// which talks to TDLib above this layer, installs its lookup here; until then every text
// is AppStrings::t.
class TelegramTextSource : public QObject {
    Q_OBJECT
public:
    using Lookup = std::function<QString(const QString &key, const AppStrings::Args &args)>;

    static TelegramTextSource &shared();

    // The lookup lasts while its owner lives.
    void install(QObject *owner, Lookup lookup);
    QString text(const QString &key, const AppStrings::Args &args = {}) const;
    // The installed pack's texts changed.
    void notifyChanged() { emit changed(); }

signals:
    void changed();

private:
    QPointer<QObject> m_owner;
    Lookup m_lookup;
};

// A text in the wording of the applied TDLib language pack or built-in glossary when the
// key is one of the mapped ones, else AppStrings::t.
QString telegramText(const QString &key, const AppStrings::Args &args = {});
