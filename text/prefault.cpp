#include "text/prefault.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A block is a huge page, where the system backs the memory with them.
constexpr std::size_t kBlock = 2u << 20;

#if defined(__linux__)
// Linux 5.14 on; older headers lack the name.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
constexpr bool kCanPopulate = true;
#else
constexpr bool kCanPopulate = false;
#endif

} // namespace

int helperThreads() { return std::clamp(QThread::idealThreadCount() - 1, 0, 3); }

Prefault::Prefault(char *begin, std::size_t length, int threads, std::size_t from, std::size_t ahead)
    : m_begin(begin), m_length(length), m_ahead(ahead)
{
    // Whole pages only: the system faults in pages, and rounds nothing.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::size_t skip = static_cast<std::size_t>((page - start % page) % page);
    const std::size_t first = std::max(from, skip);
    m_next = skip + (first - skip + page - 1) / page * page;
    const std::uintptr_t end = (start + length) / page * page;
    m_length = end > start ? static_cast<std::size_t>(end - start) : 0;
    if (!kCanPopulate || m_length <= m_next)
        return;
    for (int i = 0; i < threads; ++i)
        m_helpers.emplace_back([this] { help(); });
}

void Prefault::stop()
{
    m_stop = true;
    m_written = std::numeric_limits<std::size_t>::max();
    m_written.notify_all();
    for (std::thread &t : m_helpers)
        t.join();
}

void Prefault::stop(std::size_t unused)
{
    const bool helped = !m_helpers.empty();
    stop();
    m_helpers.clear();
    // To the end, however far the helpers got: pages they never reached
    // cost nothing.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(m_begin);
    const std::size_t from = static_cast<std::size_t>((start + unused + page - 1) / page * page - start);
    if (helped && from < m_length)
        ::madvise(m_begin + from, m_length - from, MADV_DONTNEED);
}

void Prefault::wrote(std::size_t upTo)
{
    if (m_helpers.empty())
        return;
    m_written = upTo;
    m_written.notify_all();
}

void Prefault::help()
{
    while (!m_stop) {
        const std::size_t at = m_next.fetch_add(kBlock);
        if (at >= m_length)
            return;
        for (std::size_t w = m_written; !m_stop && m_ahead < at && at - m_ahead >= w; w = m_written)
            m_written.wait(w);
        if (m_stop)
            return;
        const std::size_t n = std::min(kBlock, m_length - at);
        if (::madvise(m_begin + at, n, MADV_POPULATE_WRITE) != 0 && errno != EINTR && errno != EAGAIN) {
            m_stop = true; // not to be had here (an older system), or out of memory: the writer faults
            return;
        }
    }
}
