#include "app/controls.h"

#include <QCompleter>
#include <QLineEdit>
#include <QTimer>

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true); // no frame until the mouse is over it
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TBevel::TBevel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::VLine);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
}

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // Typed text is completed in place to the first item that begins with it.
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    // Leaving the field or pressing Return is no change: Qt would otherwise
    // pick the item matching the text and report it as chosen.
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);

    connect(this, &QComboBox::editTextChanged, this, [this] {
        // A pick changes the text first and the index right after, in the
        // same call: remember that the change event has fired already.
        m_textJustChanged = true;
        QTimer::singleShot(0, this, [this] { m_textJustChanged = false; });
        emit OnChange();
    });
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_textJustChanged)
            emit OnChange(); // an item picked whose text was already shown
        m_textJustChanged = false;
    });
}
