#include "message_actions.h"

#include <QMetaEnum>

using namespace Qt::StringLiterals;

QList<MessageActions::Action> MessageActions::all()
{
    QList<Action> out;
    const QMetaEnum e = QMetaEnum::fromType<Action>();
    for (int i = 0; i < e.keyCount(); ++i)
        out.append(Action(e.value(i)));
    return out;
}

QString MessageActions::labelKey(Action action)
{
    switch (action) {
    case Action::copy:
        return u"messageActionCopy"_s;
    case Action::selectText:
        return u"messageActionSelectText"_s;
    case Action::edit:
        return u"messageActionEdit"_s;
    case Action::translate:
        return u"messageActionTranslate"_s;
    case Action::reply:
        return u"messageActionQuote"_s;
    case Action::replies:
        return u"messageActionReplies"_s;
    case Action::forward:
        return u"messageActionForward"_s;
    case Action::report:
        return u"messageActionReport"_s;
    case Action::block:
        return u"messageActionBlock"_s;
    case Action::playMuted:
        return u"messageActionPlayMuted"_s;
    case Action::addToPlaylist:
        return u"musicPlayerAddToPlaylist"_s;
    case Action::multiSelect:
        return u"messageActionMultiSelect"_s;
    case Action::pinTodo:
        return u"messageActionSetTodo"_s;
    case Action::unpinTodo:
        return u"messageActionUnsetTodo"_s;
    case Action::readLater:
        return u"readLaterAction"_s;
    case Action::save:
        return u"messageActionFavorite"_s;
    case Action::saveToDevice:
        return u"messageActionSaveImage"_s;
    case Action::saveSticker:
        return u"imageEditAdd"_s;
    case Action::viewStickerSet:
        return u"messageActionSticker"_s;
    case Action::remove:
        return u"chatDelete"_s;
    }
    return {};
}

QString MessageActions::iconName(Action action)
{
    switch (action) {
    case Action::copy:
        return u"copy"_s;
    case Action::selectText:
        return u"text-select"_s;
    case Action::edit:
        return u"edit"_s;
    case Action::translate:
        return u"translate"_s;
    case Action::reply:
        return u"reply"_s;
    case Action::replies:
        return u"replies"_s;
    case Action::forward:
        return u"forward"_s;
    case Action::report:
        return u"report"_s;
    case Action::block:
        return u"block"_s;
    case Action::playMuted:
        return u"volume-off"_s;
    case Action::addToPlaylist:
        return u"playlist-add"_s;
    case Action::multiSelect:
        return u"select-multiple"_s;
    case Action::pinTodo:
    case Action::unpinTodo:
    case Action::save:
        return u"bookmark"_s;
    case Action::readLater:
        return u"read-later"_s;
    case Action::saveToDevice:
        return u"download"_s;
    case Action::saveSticker:
        return u"sticker-add"_s;
    case Action::viewStickerSet:
        return u"sticker"_s;
    case Action::remove:
        return u"delete"_s;
    }
    return {};
}

QString MessageActions::textForm(Action action)
{
    if (action == Action::remove)
        return u"MessageAction.delete"_s;
    return u"MessageAction."_s + QString::fromLatin1(QMetaEnum::fromType<Action>().valueToKey(int(action)));
}

QString MessageActions::textForm(Source source)
{
    return u"MessageActionSource."_s + QString::fromLatin1(QMetaEnum::fromType<Source>().valueToKey(int(source)));
}
