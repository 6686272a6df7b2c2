// Faulting in a buffer's pages on helper threads while its writer writes
// there: the writer's bytes, and whatever lies around the buffer, stay.
#include "text/prefault.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// A mapping of `pages` pages, every byte set to `fill`.
struct Mapping
{
    explicit Mapping(std::size_t pages, char fill) : size(pages * kPage)
    {
        memory = static_cast<char *>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (memory != MAP_FAILED)
            std::memset(memory, fill, size);
    }
    ~Mapping() { ::munmap(memory, size); }
    std::size_t size;
    char *memory;
};

bool allAre(const char *p, std::size_t n, char c)
{
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != c)
            return false;
    return true;
}

TEST(Prefault, TheWritersBytesStayWhileHelpersFaultInAheadAndBehind)
{
    const std::size_t length = (24u << 20) + 123; // blocks of 2 MB, and a part of one
    void *memory = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char *bytes = static_cast<char *>(memory);
    for (const std::size_t ahead : {std::size_t(3u << 20), std::numeric_limits<std::size_t>::max()}) {
        {
            Prefault pages(bytes, length, 3, 0, ahead);
            for (std::size_t at = 0; at < length; at += 4096 + 7) {
                const std::size_t n = std::min<std::size_t>(4096 + 7, length - at);
                std::memset(bytes + at, static_cast<char>('a' + (at / 4103) % 26), n);
                pages.wrote(at + n);
            }
        }
        for (std::size_t at = 0; at < length; at += 4096 + 7)
            ASSERT_TRUE(allAre(bytes + at, std::min<std::size_t>(4096 + 7, length - at), static_cast<char>('a' + (at / 4103) % 26)))
                << "at " << at << " ahead " << ahead;
    }
    ::munmap(memory, length);
}

// Buffers that start and end inside a page, down to one shorter than a
// page: the pages given back are the buffer's own, past the bytes kept.
TEST(Prefault, OnlyTheBuffersOwnPagesPastWhatIsKeptGoBack)
{
    struct Case
    {
        std::size_t offset, length, kept;
    };
    const Case cases[] = {
        {100, 50, 0},                    // inside one page
        {kPage - 10, 30, 5},             // across a page boundary
        {3, 5 * kPage, 2 * kPage + 1},   // whole pages and parts
        {0, 6 * kPage, 6 * kPage},       // all kept
        {kPage / 2, (5u << 20) + 11, 3}, // more than one block
    };
    for (const Case &c : cases) {
        Mapping m((c.offset + c.length) / kPage + 3, 'x');
        ASSERT_NE(m.memory, MAP_FAILED);
        char *buffer = m.memory + kPage + c.offset; // a page before it that is not the buffer's
        {
            Prefault pages(buffer, c.length, 2);
            pages.wrote(c.length);
            pages.stop(c.kept);
        }
        const std::size_t before = kPage + c.offset;
        EXPECT_TRUE(allAre(m.memory, before + c.kept, 'x')) << "offset " << c.offset << " length " << c.length;
        // Past the buffer, to the end of the mapping: untouched.
        EXPECT_TRUE(allAre(buffer + c.length, m.size - before - c.length, 'x'))
            << "offset " << c.offset << " length " << c.length;
        // Whatever went back inside the buffer reads as zeros, in whole pages.
        for (std::size_t i = c.kept; i < c.length; ++i) {
            if (buffer[i] != 'x') {
                EXPECT_EQ(buffer[i], 0);
                EXPECT_EQ((reinterpret_cast<std::uintptr_t>(buffer + i)) % kPage == 0 || buffer[i - 1] == 0, true);
            }
        }
    }
}

} // namespace
