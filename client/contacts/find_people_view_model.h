#pragma once

#include "contacts_screen_model.h"
#include "person_rows.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

// Find people: one query field that searches people (contacts and public usernames) or
// public groups and channels. Typing searches after a quiet time; a mode switch searches at
// once. Only the newest search of the query and mode still in the field shows its results:
// a late answer to an older query is dropped.
class FindPeopleViewModel : public ContactsScreenModel {
    Q_OBJECT
    QML_ELEMENT
    // 0 people, 1 groups and channels.
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    // The field's text as typed.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // A search is running.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // Found people (subtitle "@username", else the status) and found public chats (subtitle
    // the string key of the kind).
    Q_PROPERTY(PersonRows *people READ people CONSTANT)
    Q_PROPERTY(PersonRows *chats READ chats CONSTANT)
    // The field is blank: the creation tiles show instead of results.
    Q_PROPERTY(bool showsOptions READ showsOptions NOTIFY queryChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY resultsChanged)
    // The no-result text of the mode, when the mode's list is empty and no spinner shows.
    Q_PROPERTY(QString noResultsKey READ noResultsKey NOTIFY resultsChanged)
    Q_PROPERTY(QString placeholderKey READ placeholderKey NOTIFY modeChanged)
public:
    static constexpr std::chrono::milliseconds kQuietTime{400};
    static constexpr int kContactLimit = 30;
    static constexpr int kChatLimit = 30;

    explicit FindPeopleViewModel(QObject *parent = nullptr);
    explicit FindPeopleViewModel(TdClient *client, QObject *parent = nullptr);

    int mode() const { return m_mode; }
    void setMode(int mode);
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    bool searching() const { return m_running > 0; }
    PersonRows *people() const { return m_people; }
    PersonRows *chats() const { return m_chats; }
    bool showsOptions() const { return m_query.trimmed().isEmpty(); }
    bool showsSpinner() const;
    QString noResultsKey() const;
    QString placeholderKey() const;

    // The username a query names: "@name", a public link or a plain name of 3 to 32 letters,
    // digits and underscores.
    static std::optional<QString> usernameOf(const QString &query);

signals:
    void modeChanged();
    void queryChanged();
    void searchingChanged();
    void resultsChanged();

private:
    QCoro::Task<> debounce(quint64 typed, QString query);
    QCoro::Task<> run(QString query);
    QCoro::Task<QList<PersonRow>> searchPeople(QString query);
    QCoro::Task<QList<PersonRow>> searchChats(QString query);
    QCoro::Task<std::optional<PersonRow>> personRow(qint64 userId);
    // The chat a username names.
    QCoro::Task<std::optional<QJsonObject>> publicChat(QString username);
    static std::optional<PersonRow> chatRow(const QJsonObject &chat);
    void clearResults();
    void setRunning(int delta);

    int m_mode = 0;
    QString m_query;
    int m_running = 0;
    // Counts keystrokes (for the quiet time) and runs (the newest one writes).
    quint64 m_typed = 0;
    quint64 m_runs = 0;
    PersonRows *m_people;
    PersonRows *m_chats;
};
