// Form3, the preview window: a top-level window that holds nothing but the
// web browser control WB. It is created once, hidden, at start-up and lives
// for the whole run; closing it only hides it, and it keeps its page.
#pragma once

#include "ui/placement.h"

#include <QMargins>
#include <QPoint>
#include <QWidget>
#include <optional>

class WebBrowser;

class TForm3 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent = nullptr);

    // Makes the window visible and brings it to the front; returns at once.
    void showAndRaise();

    WebBrowser *WB;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void keepFrameAt(QPoint corner, int attempt);

    bool m_placed = false;
    DesktopCentring m_centring{*this};
    std::optional<QPoint> m_frameCorner; // where the frame last was, once known
};
