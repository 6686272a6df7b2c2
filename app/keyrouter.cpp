#include "app/keyrouter.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyRouter::KeyRouter(QWidget *window) : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

void KeyRouter::add(QAction *action)
{
    if (!action->shortcut().isEmpty())
        m_actions.insert(action->shortcut(), action);
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QAction *action = m_actions.value(QKeySequence(key->keyCombination()));
    if (!action)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key, so it arrives as a key press that we handle below.
        event->accept();
        return true;
    }
    action->trigger(); // ticks an auto-check item before its handler runs
    return true;
}
