#include "support/mainwindow.h"

#include <QAction>

using PageInWindow = MainWindow;

TEST_F(PageInWindow, InPlaceConversionKeepsTheRealLinesWhateverTheWrap)
{
    const QByteArray line = QByteArray("[b]word[/b] ").repeated(40);
    memo().setText(line + "\r\n" + cp950::fromUnicode(QStringLiteral("乙")));
    memo().setModified(false);
    form->W1->trigger(); // word wrap on: the long line shows on several rows
    QApplication::processEvents();
    ASSERT_GT(memo().lineCount(), 2);
    form->XTHTML1->trigger();
    const QByteArray converted = QByteArray(line).replace("[b]", "<b>").replace("[/b]", "</b>");
    EXPECT_EQ(memo().text(), "<HTML><body><Pre>" + converted + "\r\n"
                                 + cp950::fromUnicode(QStringLiteral("乙")) + "\r\n</Pre></body></HTML>");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
}

TEST_F(PageInWindow, EmptyTextAndASecondConversion)
{
    form->XTHTML1->trigger();
    EXPECT_EQ(memo().text(), QByteArray("<HTML><body><Pre></Pre></body></HTML>"));
    form->XTHTML1->trigger();
    EXPECT_EQ(memo().text(), QByteArray("<HTML><body><Pre><HTML><body><Pre></Pre></body></HTML>\r\n</Pre></body></HTML>"));
}
