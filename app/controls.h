// The small controls the main window is built from: flat speed buttons,
// bevel separators, combo boxes whose change event fires on every edit and
// every pick, and the status bar's single panel.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

// A flat button that never takes the keyboard focus and fires on release.
class TSpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr);
};

// A lowered bevel box drawn as a thin vertical groove.
class TBevel : public QFrame
{
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent = nullptr);
};

// An editable combo box whose OnChange fires whenever its text changes by an
// edit and whenever the user picks an item, also one whose text is already
// shown. A key press is one edit: the character typed and the completion
// that follows it report one change, on the completed text.
class TComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent = nullptr);

signals:
    void OnChange();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    friend class ComboTextField;
    // Changes made while a key is handled are held back and reported once
    // when it is done.
    template <typename Handle>
    void asOneEdit(Handle handle);
    void changed();

    int m_keysInHand = 0;
    bool m_changedByKey = false;
    bool m_textJustChanged = false;
};
