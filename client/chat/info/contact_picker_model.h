#pragma once

#include "tdlib/contact.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class TdClient;

// The multi-select list of the user's contacts that the flows adding people to a chat share.
// The caller sets the title, the labels and what Done does; the picker loads the contacts
// itself, sorted by name, and hands the ticked ones over in list order. It never closes
// itself: what follows Done is the caller's. Users are looked up a few at a time, each under
// the account's time limit, and rows show as they arrive, so a silent TDLib never holds the
// list up.
class ContactPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The header's title: a string-table key or a ready text.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // Done's label while nothing is ticked (a key or a text); empty for "Done".
    Q_PROPERTY(QString doneLabel READ doneLabel WRITE setDoneLabel NOTIFY selectionChanged)
    // The fewest ticks that enable Done.
    Q_PROPERTY(int minSelected READ minSelected WRITE setMinSelected NOTIFY selectionChanged)
    // The header's Skip and back buttons.
    Q_PROPERTY(bool showSkip READ showSkip WRITE setShowSkip NOTIFY optionsChanged)
    Q_PROPERTY(bool showBack READ showBack WRITE setShowBack NOTIFY optionsChanged)
    // Users left out of the list; set before load().
    Q_PROPERTY(QVariantList excludedUserIds READ excludedUserIdList WRITE setExcludedUserIdList NOTIFY optionsChanged)
    // The contacts are being looked up.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Done's action runs: rows, Skip and Done do nothing meanwhile.
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    // How many contacts are ticked, and Done's label for it.
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString doneText READ doneText NOTIFY selectionChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY selectionChanged)
public:
    enum Role { UserIdRole = Qt::UserRole + 1, NameRole, UsernameRole, StatusTextRole, PhotoFileIdRole, SelectedRole };
    Q_ENUM(Role)

    // Contacts listed at most, in the order TDLib gives them; users looked up at once.
    static constexpr int kMaxContacts = 300;
    static constexpr int kLookupsAtOnce = 8;

    // Done's action: completes when the caller is finished with the picked contacts; a
    // failure is passed on to whoever submitted.
    using DoneAction = std::function<QCoro::Task<>(QList<Contact>)>;

    explicit ContactPickerModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit ContactPickerModel(TdClient *client, QObject *parent = nullptr);
    ~ContactPickerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString doneLabel() const { return m_doneLabel; }
    void setDoneLabel(const QString &label);
    int minSelected() const { return m_minSelected; }
    void setMinSelected(int count);
    bool showSkip() const { return m_showSkip; }
    void setShowSkip(bool show);
    bool showBack() const { return m_showBack; }
    void setShowBack(bool show);
    QVariantList excludedUserIdList() const;
    void setExcludedUserIdList(const QVariantList &ids);
    void setExcludedUserIds(const QSet<qint64> &ids);
    bool loading() const { return m_loading; }
    bool submitting() const { return m_submitting; }
    int selectedCount() const { return int(m_selected.size()); }
    QString doneText() const;
    bool canSubmit() const;

    // Done's action; without one, Done emits doneRequested and the picker stays submitting
    // until finishSubmit().
    void setDoneAction(DoneAction action) { m_done = std::move(action); }

    const QList<Contact> &contacts() const { return m_contacts; }
    bool isSelected(qint64 userId) const { return m_selected.contains(userId); }
    // The ticked contacts in list order (by name), not in the order they were ticked.
    QList<Contact> picked() const;

    // Loads the contacts once.
    Q_INVOKABLE void load();
    // Ticks or unticks a contact; nothing while submitting.
    Q_INVOKABLE void toggle(qint64 userId);
    // Unticks the given users (a caller that dealt with some of the picked ones).
    void deselect(const QList<qint64> &userIds);
    // Runs Done's action with the picked contacts when Done is enabled.
    Q_INVOKABLE void submitPicked();
    QCoro::Task<> submitAsync();
    // Ends a submit that doneRequested started.
    Q_INVOKABLE void finishSubmit();
    // Skip: emits skipRequested unless submitting.
    Q_INVOKABLE void skip();

signals:
    void titleChanged();
    void optionsChanged();
    void loadingChanged();
    void submittingChanged();
    void selectionChanged();
    // Done without an action of its own: the picked user ids, in list order.
    void doneRequested(const QVariantList &userIds);
    void skipRequested();

private:
    struct Lookups;
    TdClient *client() const;
    QCoro::Task<> loadAsync();
    QCoro::Task<> submitDetached();
    QCoro::Task<> lookUp(std::shared_ptr<Lookups> lookups);
    void insertSorted(const Contact &contact);
    void lookupsEnded(const std::shared_ptr<Lookups> &lookups);
    void setLoading(bool loading);
    void setSubmitting(bool submitting);

    QPointer<TdClient> m_client;
    QString m_title;
    QString m_doneLabel;
    int m_minSelected = 1;
    bool m_showSkip = false;
    bool m_showBack = true;
    QSet<qint64> m_excluded;
    bool m_started = false;
    bool m_loading = false;
    bool m_submitting = false;
    DoneAction m_done;
    QList<Contact> m_contacts;
    QSet<qint64> m_selected;
};
