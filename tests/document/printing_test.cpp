// The print command, printing into a PDF file whose pages and text positions
// are read back with poppler's pdfinfo and pdftotext.
#include "app/controls.h"
#include "document/pagination.h"
#include "support/mainwindow.h"

using Form1Test = MainWindow;

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct PdfWord
{
    QString text;
    double xMin, yMin, xMax, yMax;
};

struct PdfPage
{
    double width, height;
    std::vector<PdfWord> words;
};

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPageCount(const QString &path)
{
    const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
                       .match(run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

std::vector<PdfPage> pdfWords(const QString &path)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    std::vector<PdfPage> pages;
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (const QString &line : html.split(QLatin1Char('\n'))) {
        if (const auto m = pageRe.match(line); m.hasMatch())
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        else if (const auto w = wordRe.match(line); w.hasMatch() && !pages.empty())
            pages.back().words.push_back({w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(),
                                          w.captured(3).toDouble(), w.captured(4).toDouble()});
    }
    return pages;
}

class Printing : public Form1Test
{
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("job.pdf"));
    }

    // The set-up dialog's answer: print into a PDF file.
    static void toPdf(QPrinter &printer, const QString &path)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }
    void queuePdf(const QString &path)
    {
        prompter.printers.push_back([path](QPrinter &p) { toPdf(p, path); });
    }

    void expectReport(std::int64_t pages)
    {
        ASSERT_EQ(prompter.boxes().size(), 1u);
        const RecordingPrompter::Prompt box = prompter.boxes()[0];
        EXPECT_EQ(box.text, QStringLiteral("列印完成！共計列印： %1 頁").arg(pages));
        EXPECT_EQ(box.caption, QStringLiteral("Plumora 3.0"));
        EXPECT_EQ(box.icon, BoxIcon::None);
    }

    QTemporaryDir dir;
    QString pdf;
};

// Page count and every line's place agree with the page-break rule, for the
// start-up font printed at 12 points: two full pages and an empty third.
TEST_F(Printing, LinesStandWhereThePageBreakRulePutsThem)
{
    QPrinter reference(QPrinter::HighResolution);
    toPdf(reference, dir.filePath(QStringLiteral("unused.pdf")));
    QFont font = memo().editorFont();
    ASSERT_EQ(font.pixelSize(), 16);
    font.setPointSize(12);
    const int textHeight = QFontMetrics(font, &reference).height();
    const int pageHeight = reference.height();
    const PageLayout layout(textHeight, pageHeight);
    const int perPage = static_cast<int>(layout.linesPerPage());
    const int lines = 2 * perPage;
    ASSERT_EQ(printedPageCount(lines, textHeight, pageHeight), 3);

    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += cp950::fromUnicode(QStringLiteral("行%1\r\n").arg(i, 4, 10, QLatin1Char('0')));
    memo().setText(text);
    queuePdf(pdf);
    form->N26->trigger();

    expectReport(3);
    EXPECT_EQ(pdfPageCount(pdf), 3);
    const std::vector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_TRUE(pages[2].words.empty());

    const double pointsPerUnit = 72.0 / reference.resolution();
    const QRectF printable = reference.pageLayout().paintRect(QPageLayout::Point);
    const double pitch = layout.lineHeight() * pointsPerUnit;
    for (int p = 0; p < 2; ++p) {
        const std::vector<PdfWord> &words = pages[static_cast<std::size_t>(p)].words;
        ASSERT_EQ(static_cast<int>(words.size()), perPage) << "page " << p;
        for (int k = 0; k < perPage; ++k) {
            const PdfWord &w = words[static_cast<std::size_t>(k)];
            const int line = p * perPage + k;
            EXPECT_EQ(w.text, QStringLiteral("行%1").arg(line, 4, 10, QLatin1Char('0')));
            // The k-th line of a page has its top at (10, k * line height).
            EXPECT_NEAR(w.xMin, printable.left() + 10 * pointsPerUnit, 0.5) << "line " << line;
            EXPECT_NEAR(w.yMin, printable.top() + (k + 1) * pitch, 1.5) << "line " << line;
            if (k > 0) {
                EXPECT_NEAR(w.yMin - words[static_cast<std::size_t>(k - 1)].yMin, pitch, 0.02) << "line " << line;
            }
        }
    }
    // The job carries no document name.
    EXPECT_FALSE(run(QStringLiteral("pdfinfo"), {pdf})
                     .contains(QRegularExpression(QStringLiteral("^Title:[ \\t]*\\S"), QRegularExpression::MultilineOption)));
}

TEST_F(Printing, AnEmptyTextPrintsOneEmptyPage)
{
    queuePdf(pdf);
    form->SpeedButton50->click();
    expectReport(1);
    EXPECT_EQ(pdfPageCount(pdf), 1);
    const std::vector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].words.empty());
}

// A line is one run of text: a long line runs off the page's right edge
// (the PDF reader cuts it there), and a tab is not widened to a tab stop.
TEST_F(Printing, LinesAreNeitherWrappedNorTabExpanded)
{
    setText("first\r\nWW\tWW");
    memo().appendLine(QByteArray(600, 'W'));
    queuePdf(pdf);
    form->N26->trigger();
    expectReport(1);
    const std::vector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PdfWord> &words = pages[0].words;
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].text, QStringLiteral("first"));
    ASSERT_EQ(words[1].text, QStringLiteral("WW"));
    ASSERT_EQ(words[2].text, QStringLiteral("WW"));
    EXPECT_DOUBLE_EQ(words[1].yMin, words[2].yMin);
    EXPECT_LT(words[2].xMin - words[1].xMax, (words[1].xMax - words[1].xMin) / 2);
    EXPECT_TRUE(words[3].text.startsWith(QString(40, QLatin1Char('W'))));
    EXPECT_GT(words[3].xMax, pages[0].width);
    EXPECT_GT(words[3].yMin, words[2].yMin);
}

// A UTF-8 document prints its characters, those Big5 lacks among them.
TEST_F(Printing, AUtf8DocumentPrintsItsCharacters)
{
    memo().setFormat({Encoding::Utf8, false, false});
    memo().setText(QStringLiteral("caf\u00E9 \u4EEC\r\nx").toUtf8());
    queuePdf(pdf);
    form->N26->trigger();
    expectReport(1);
    const std::vector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].words.size(), 3u);
    EXPECT_EQ(pages[0].words[0].text, QStringLiteral("caf\u00E9"));
    EXPECT_EQ(pages[0].words[1].text, QStringLiteral("\u4EEC"));
}

TEST_F(Printing, CancellingTheSetUpDialogPrintsAndShowsNothing)
{
    setText("text");
    prompter.printers.push_back(nullptr);
    form->N26->trigger();
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(Printing, APrinterThatCannotBeginIsReportedAndNoPagesAreCounted)
{
    setText("text");
    const QString bad = dir.filePath(QStringLiteral("no/such/folder/job.pdf"));
    queuePdf(bad);
    form->N26->trigger();
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.boxes()[0].caption, QStringLiteral("Plumora 3.0"));
    EXPECT_EQ(prompter.boxes()[0].icon, BoxIcon::Error);
    EXPECT_EQ(prompter.boxes()[0].text, QStringLiteral("Cannot print on %1.").arg(bad));
}

} // namespace
