// Fresh memory costs its first touch: the kernel clears each page then, and
// for a buffer of a large file that costs more than what is written into it.
// A Prefault has helper threads fault in a buffer's pages ahead of the one
// thread that writes it, so that the writer finds them there.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <thread>
#include <vector>

// Threads that help the main thread load a file: one fewer than the
// processors the program may run on (that one is the main thread's), at
// most three, none on a single processor.
int helperThreads();

class Prefault
{
public:
    // Faults in the pages of [begin + from, begin + length) on `threads`
    // helpers, a block at a time in order, never more than `ahead` bytes past
    // what the writer has reported (wrote). The contents are left as they
    // are: the writer may write there meanwhile. Does nothing where the
    // system cannot fault in memory without writing it.
    Prefault(char *begin, std::size_t length, int threads, std::size_t from = 0,
             std::size_t ahead = std::numeric_limits<std::size_t>::max());
    // Stops the helpers and waits for them.
    ~Prefault() { stop(); }
    void stop();
    // stop(), and the buffer's pages from begin + unused on go back to the
    // system (they read as zeros from then on): for a writer that stopped
    // short of where the helpers got.
    void stop(std::size_t unused);
    Prefault(const Prefault &) = delete;
    Prefault &operator=(const Prefault &) = delete;

    // The writer has written up to begin + upTo.
    void wrote(std::size_t upTo);

private:
    void help();

    char *m_begin;
    std::size_t m_length, m_ahead;
    std::atomic<std::size_t> m_next; // the offset of the next block to fault in
    std::atomic<std::size_t> m_written{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_helpers;
};
