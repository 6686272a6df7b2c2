// The application's style: the desktop's own (or the one the user asks for
// with -style or QT_STYLE_OVERRIDE), except that the menu bar's overflow
// arrow is read when it is first drawn. Reading it at once, as the menu
// bar's constructor asks for it, loads every image format plugin (the icon
// is a PNG read by file name, and the reader asks each plugin first), which
// was about a tenth of the time to the first window; the arrow shows only
// when the window is too narrow for the menus.
#pragma once

#include <QProxyStyle>

class StartStyle : public QProxyStyle
{
    Q_OBJECT
public:
    StartStyle();
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
