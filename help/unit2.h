// The help window: three pages of fixed text (version notes, usage tips and
// a caution about the font tags). Created hidden at start-up and kept for the
// whole run; closing it only hides it, so it keeps its selected page and the
// place where the user left it.
#pragma once

#include "ui/placement.h"

#include <QMargins>
#include <QWidget>

class QGroupBox;
class QLabel;
class QTabWidget;

class TForm2 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    // The help command: shows the window modelessly and brings it to the
    // front; if it is already visible it only comes to the front.
    void showHelp();

    void setVisible(bool visible) override;

    QTabWidget *PageControl1;
    QWidget *TabSheet1;   // "版本"
    QGroupBox *GroupBox1; // "Plumora 3.0"
    QLabel *Label1;       // "(免費軟體)"
    QLabel *Label3;       // version notes
    QLabel *Label2;       // closing line of the version page
    QWidget *TabSheet2;   // "使用方式"
    QGroupBox *GroupBox2;
    QLabel *Label4;       // usage tips
    QWidget *TabSheet3;   // "注意事項"
    QGroupBox *GroupBox3;
    QLabel *Label5;       // caution

private:
    // Centred with its frame the first time it is shown; afterwards it stays
    // where the user leaves it.
    bool m_placed = false;
    DesktopCentring m_centring{*this};
};
