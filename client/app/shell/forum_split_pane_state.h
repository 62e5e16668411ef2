#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class Preferences;

// A forum in the split window's Messages pane: its conversation (chat mode) or its post feed
// at a topic (topics mode). Every pane starts in chat mode, whatever the stored display mode;
// each switch is stored for the rest of the app before the pane follows it.
class ForumSplitPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatIdChanged)
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    // The topic the feed opens on; 0 for all topics.
    Q_PROPERTY(qint64 topicId READ topicId NOTIFY modeChanged)
    // "<chat id>:<topic id>": a new key asks for a fresh feed.
    Q_PROPERTY(QString feedKey READ feedKey NOTIFY modeChanged)
public:
    enum Mode { Chat, Topics };
    Q_ENUM(Mode)

    explicit ForumSplitPaneState(QObject *parent = nullptr);
    // store: where the display mode goes (the process's preferences when null).
    explicit ForumSplitPaneState(std::shared_ptr<Preferences> store, QObject *parent = nullptr);

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    Mode mode() const { return m_mode; }
    qint64 topicId() const { return m_topicId; }
    QString feedKey() const;

    // The Messages switch and the feed's way back: stores "chat", then shows the conversation.
    Q_INVOKABLE void showChatMode();
    // The topics switch and the conversation's topic mode: stores "channel", then shows the
    // feed at the topic (0: all topics).
    Q_INVOKABLE void showChannelMode(qint64 topicId = 0);

signals:
    void chatIdChanged();
    void modeChanged();

private:
    std::shared_ptr<Preferences> m_store;
    qint64 m_chatId = 0;
    Mode m_mode = Chat;
    qint64 m_topicId = 0;
};
