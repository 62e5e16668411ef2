#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The page that composes a poll (a question and 2 to 10 options) or a checklist (a title
// and 1 to 30 tasks). It answers once (finished): the trimmed title and the trimmed,
// non-blank entries in order, or nothing when the page is left another way.
class ListComposerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the composer")
    // "poll" or "checklist".
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString pageTitle READ pageTitle CONSTANT)
    Q_PROPERTY(QString titleHint READ titleHint CONSTANT)
    // The question may take up to three lines; a checklist title one.
    Q_PROPERTY(int titleLines READ titleLines CONSTANT)
    Q_PROPERTY(int titleLengthMax READ titleLengthMax CONSTANT)
    Q_PROPERTY(int entryLengthMax READ entryLengthMax CONSTANT)
    Q_PROPERTY(QString addLabel READ addLabel CONSTANT)
    Q_PROPERTY(QString note READ note CONSTANT)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // Rows show a remove button / the add row takes taps.
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY countChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY countChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // Why the filled page cannot be sent (two equal options); empty otherwise.
    Q_PROPERTY(QString problem READ problem NOTIFY canSendChanged)

public:
    enum class Kind { poll, checklist };
    enum Role { TextRole = Qt::UserRole + 1, HintRole, DuplicateRole };
    Q_ENUM(Role)

    explicit ListComposerModel(Kind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = TextRole) override;
    QHash<int, QByteArray> roleNames() const override;

    QString kind() const { return m_kind == Kind::poll ? QStringLiteral("poll") : QStringLiteral("checklist"); }
    QString pageTitle() const;
    QString titleHint() const;
    int titleLines() const { return m_kind == Kind::poll ? 3 : 1; }
    int titleLengthMax() const { return 255; }
    int entryLengthMax() const { return 100; }
    QString addLabel() const;
    QString note() const;
    int minimum() const { return m_kind == Kind::poll ? 2 : 1; }
    int maximum() const { return m_kind == Kind::poll ? 10 : 30; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    int count() const { return int(m_entries.size()); }
    bool canRemove() const { return count() > minimum(); }
    bool canAdd() const { return count() < maximum(); }
    bool canSend() const;
    QString problem() const;
    bool isFinished() const { return m_finished; }

    // The trimmed, non-blank entries in order.
    QStringList filledEntries() const;

    Q_INVOKABLE void setEntry(int index, const QString &text);
    Q_INVOKABLE void add();
    Q_INVOKABLE void remove(int index);
    // Closes the page with the result when it can be sent; otherwise nothing.
    Q_INVOKABLE void send();
    Q_INVOKABLE void close();

signals:
    void titleChanged();
    void countChanged();
    void canSendChanged();
    // A new row was added; its field takes the focus.
    void added(int index);
    // Once: the title and entries, or nothing (ok false).
    void finished(bool ok, const QString &title, const QStringList &entries);

private:
    // Rows whose trimmed text equals an earlier non-blank one (polls only).
    QList<int> duplicateRows() const;
    void refresh();

    Kind m_kind;
    QString m_title;
    QStringList m_entries;
    QList<int> m_duplicates;
    bool m_canSend = false;
    bool m_finished = false;
};
