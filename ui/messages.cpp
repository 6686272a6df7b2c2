/*
 * Builds each message box on the stack and runs it with exec(), so both functions return only once
 * the user has closed the box.
 */
#include "ui/messages.h"

#include <QMessageBox>
#include <QPushButton>

namespace messages {

bool confirm(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(ok);
    // Escape and the title bar's close button count as Cancel, so confirm() returns false for them
    // too.
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == ok;
}

void inform(QWidget *parent, const QString &text, const QString &caption, BoxIcon icon)
{
    const QMessageBox::Icon shown = icon == BoxIcon::Information ? QMessageBox::Information
                                    : icon == BoxIcon::Error     ? QMessageBox::Critical
                                                                 : QMessageBox::NoIcon;
    QMessageBox box(shown, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace messages
