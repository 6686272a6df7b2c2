// The editor area gives the widget its font in points without loading the
// font first: the size it hands over is the one the loaded font reports.
#include "text/editorarea.h"

#include <QFontInfo>
#include <gtest/gtest.h>

TEST(EditorFont, APixelSizeBecomesThePointsTheLoadedFontReports)
{
    for (const int pixels : {9, 12, 13, 15, 16, 21, 32}) {
        SCOPED_TRACE(pixels);
        QFont font(QStringLiteral("AR PL UMing TW"));
        font.setPixelSize(pixels);
        EXPECT_DOUBLE_EQ(EditorArea::pointSize(font), QFontInfo(font).pointSizeF());
    }
    QFont points(QStringLiteral("AR PL UMing TW"), 11);
    EXPECT_DOUBLE_EQ(EditorArea::pointSize(points), 11.0);
}
