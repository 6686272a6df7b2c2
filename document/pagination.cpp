#include "document/pagination.h"

#include <cmath>
#include <cstdint>

PageLayout::PageLayout(int textHeight, int pageHeight)
    : m_lineHeight(textHeight + 10)
    , m_limit(static_cast<double>(pageHeight) / m_lineHeight - 4)
    , m_y(m_lineHeight)
{
}

bool PageLayout::advance()
{
    ++m_linesOnPage;
    m_y += m_lineHeight;
    if (m_linesOnPage <= m_limit)
        return false;
    ++m_pages;
    m_linesOnPage = 0;
    m_y = m_lineHeight;
    return true;
}

std::int64_t PageLayout::linesPerPage() const
{
    // The break comes after the first count that exceeds the limit.
    if (!(m_limit >= 0))
        return 1;
    if (m_limit >= 1e18) // no line height: the page never ends
        return INT64_MAX;
    return static_cast<std::int64_t>(std::floor(m_limit)) + 1;
}

std::int64_t printedPageCount(std::int64_t lineCount, int textHeight, int pageHeight)
{
    return 1 + lineCount / PageLayout(textHeight, pageHeight).linesPerPage();
}
