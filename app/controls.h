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
// edit (typed, completed or not) and whenever the user picks an item, also
// one whose text is already shown.
class TComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent = nullptr);

signals:
    void OnChange();

private:
    bool m_textJustChanged = false;
};
