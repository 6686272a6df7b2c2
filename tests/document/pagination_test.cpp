#include "document/pagination.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Lines on each page of a job, driven line by line as the print command does,
// checking that every line stands at k * line height on its page.
std::vector<int> linesPerPageOfJob(int lines, int textHeight, int pageHeight)
{
    PageLayout layout(textHeight, pageHeight);
    std::vector<int> pages{0};
    for (int i = 0; i < lines; ++i) {
        EXPECT_EQ(layout.nextY(), (pages.back() + 1) * layout.lineHeight());
        ++pages.back();
        if (layout.advance())
            pages.push_back(0);
    }
    EXPECT_EQ(layout.pageCount(), static_cast<std::int64_t>(pages.size()));
    return pages;
}

TEST(PageLayout, LinesOf100OnAPageOf6600StandEvery110AndBreakAfter57)
{
    PageLayout layout(100, 6600);
    EXPECT_EQ(layout.lineHeight(), 110);
    EXPECT_DOUBLE_EQ(layout.limit(), 56.0);
    EXPECT_EQ(layout.linesPerPage(), 57);

    std::vector<int> ys;
    for (int i = 0; i < 57; ++i) {
        ys.push_back(layout.nextY());
        EXPECT_EQ(layout.advance(), i == 56) << "line " << i;
    }
    EXPECT_EQ(ys.front(), 110);
    EXPECT_EQ(ys.back(), 6270);
    EXPECT_EQ(layout.nextY(), 110);
    EXPECT_EQ(layout.linesOnPage(), 0);
}

TEST(PageLayout, PagesOfAJob)
{
    struct Row
    {
        const char *why;
        int lines, textHeight, pageHeight;
        std::vector<int> pages;
    };
    const Row rows[] = {
        {"empty text: one empty page", 0, 100, 6600, {0}},
        {"one page less one line", 56, 100, 6600, {56}},
        {"last line fills the page: an empty page follows", 57, 100, 6600, {57, 0}},
        {"120 lines", 120, 100, 6600, {57, 57, 6}},
        {"114 lines: two full pages and an empty one", 114, 100, 6600, {57, 57, 0}},
        // 6599 / 110 - 4 = 55.99...: the limit is not rounded up.
        {"limit just below a whole number", 56, 100, 6599, {56, 0}},
        {"limit below 1: a page for every line", 3, 100, 540, {1, 1, 1, 0}},
        {"limit below 0", 2, 100, 100, {1, 1, 0}},
        {"limit exactly 1: two lines a page", 3, 10, 100, {2, 1}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(linesPerPageOfJob(row.lines, row.textHeight, row.pageHeight), row.pages) << row.why;
        EXPECT_EQ(printedPageCount(row.lines, row.textHeight, row.pageHeight),
                  static_cast<std::int64_t>(row.pages.size()))
            << row.why;
    }
}

TEST(PageLayout, PageCountAgreesWithTheLineByLineRule)
{
    for (int textHeight : {0, 7, 100, 233})
        for (int pageHeight : {0, 50, 139, 140, 1000, 6600, 6601, 13999}) {
            PageLayout layout(textHeight, pageHeight);
            for (int lines = 0; lines <= 400; ++lines) {
                ASSERT_EQ(printedPageCount(lines, textHeight, pageHeight), layout.pageCount())
                    << lines << " lines, text " << textHeight << ", page " << pageHeight;
                layout.advance();
            }
        }
}

TEST(PageLayout, ManyLinesCountWithoutOverflow)
{
    EXPECT_EQ(printedPageCount(400000, 100, 6600), 1 + 400000 / 57);
    EXPECT_EQ(printedPageCount(5'000'000'000LL, 100, 100), 5'000'000'001LL);
}

} // namespace
