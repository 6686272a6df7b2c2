#include "app/keyrouter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The combo box whose open list holds `widget`, or null. The list is a popup
// window of its own, owned by the combo box.
QComboBox *comboBoxOfList(QWidget *widget)
{
    QWidget *popup = widget->window();
    if (popup->windowType() != Qt::Popup)
        return nullptr;
    return qobject_cast<QComboBox *>(popup->parentWidget());
}

} // namespace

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
    if (!widget)
        return false;
    QComboBox *openList = comboBoxOfList(widget);
    if (widget->window() != m_window && !(openList && openList->window() == m_window))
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
    // The list closes as it would for a click on the menu; the command then
    // runs with the focus back in the combo box.
    if (openList)
        openList->hidePopup();
    action->trigger(); // ticks an auto-check item before its handler runs
    return true;
}
