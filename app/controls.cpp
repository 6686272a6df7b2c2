#include "app/controls.h"

#include <QCompleter>
#include <QKeyEvent>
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

template <typename Handle>
void TComboBox::asOneEdit(Handle handle)
{
    // Typing a letter sets the text twice, once with the letter and once
    // completed to an item; only the completed text is the edit.
    if (m_keysInHand++ == 0)
        m_changedByKey = false;
    handle();
    if (--m_keysInHand == 0 && m_changedByKey) {
        m_changedByKey = false;
        emit OnChange();
    }
}

// The combo box's text field. Keys typed into it reach it either through the
// combo box or directly; both ways a key is one edit of the box.
class ComboTextField : public QLineEdit
{
public:
    explicit ComboTextField(TComboBox *box) : QLineEdit(box), m_box(box) {}

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        m_box->asOneEdit([&] { QLineEdit::keyPressEvent(e); });
    }

private:
    TComboBox *m_box;
};

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent)
{
    // Our own text field makes the box editable. (Making it editable first
    // would make Qt's field only to replace it, and the drop-down list's
    // window long before the list drops: for the three boxes, about a
    // twelfth of the start's work.)
    setLineEdit(new ComboTextField(this));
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
        changed();
    });
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_textJustChanged)
            changed(); // an item picked whose text was already shown
        m_textJustChanged = false;
    });
}

void TComboBox::changed()
{
    if (m_keysInHand > 0)
        m_changedByKey = true;
    else
        emit OnChange();
}

void TComboBox::keyPressEvent(QKeyEvent *e)
{
    asOneEdit([&] { QComboBox::keyPressEvent(e); });
}
