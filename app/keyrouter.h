// Window-wide shortcuts: every key pressed in the main window is matched
// against the main menu's shortcuts before the focused control sees it, so
// Ctrl+C in a combo box copies the editor's selection and Ctrl+Delete in the
// editor runs the clear command. Qt's line edits would otherwise claim these
// keys for themselves, and while a combo box's list is open Qt would match
// no window shortcut at all.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QObject>

class QAction;
class QWidget;

class KeyRouter : public QObject
{
    Q_OBJECT
public:
    explicit KeyRouter(QWidget *window);
    void add(QAction *action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QHash<QKeySequence, QAction *> m_actions;
};
