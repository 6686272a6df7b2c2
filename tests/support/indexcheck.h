// Checks the editor area's position index against a plain recount.
#pragma once

#include "text/codepage.h"
#include "text/editorarea.h"

#include <gtest/gtest.h>

// Checks every position conversion against a plain recount of the text.
inline void expectIndexMatchesText(const EditorArea &e)
{
    const QByteArray t = e.text();
    ASSERT_EQ(e.length(), t.size());
    std::vector<cp950::SharedPair> shared; // held as their characters
    // A UTF-8 document counts the widget's own bytes.
    const bool unicode = e.format().unicode();
    const QByteArray u = unicode ? t : cp950::toUtf8(std::string_view(t.constData(), t.size()), false, shared);
    std::int64_t cp = 0;
    for (std::size_t i = 0; i <= static_cast<std::size_t>(u.size());) {
        ASSERT_EQ(e.toCp950(static_cast<std::int64_t>(i)), cp) << "utf8 " << i;
        if (i == static_cast<std::size_t>(u.size()))
            break;
        const unsigned char b = static_cast<unsigned char>(u[static_cast<int>(i)]);
        const std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        cp += unicode ? static_cast<std::int64_t>(len) : cp950::lengthOfUtf8(u.constData() + i, len);
        i += len;
    }
}

