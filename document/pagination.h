// Where the print command puts each editor line and where it begins a new
// page. All lengths are in the printer's device units.
//
// A line is one "Ay" text height plus 10 high. The k-th line of a page stands
// at y = k * line height (none at y = 0). After each line, when the page holds
// more lines than the limit (page height / line height - 4, not rounded), a
// new page begins, also after the last line, so a text whose last line fills
// its page ends with an empty page.
#pragma once

#include <cstdint>

class PageLayout
{
public:
    PageLayout(int textHeight, int pageHeight);

    int lineHeight() const { return m_lineHeight; }
    double limit() const { return m_limit; }

    // y of the top of the next line to draw.
    int nextY() const { return m_y; }
    // Counts the line just drawn at nextY(). Returns true when a new page must
    // be begun after it; the layout is then already on that page.
    bool advance();

    // Pages begun so far, the first one included.
    std::int64_t pageCount() const { return m_pages; }
    int linesOnPage() const { return m_linesOnPage; }

    // Lines a full page holds before the break: at least 1.
    std::int64_t linesPerPage() const;

private:
    int m_lineHeight;
    double m_limit;
    int m_y;
    int m_linesOnPage = 0;
    std::int64_t m_pages = 1;
};

// Pages of a job of `lineCount` lines, the empty last page included when the
// last line fills its page. 1 for no lines.
std::int64_t printedPageCount(std::int64_t lineCount, int textHeight, int pageHeight);
