// The line index (per-line CP950 lengths with prefix sums) against a plain
// vector of lengths, through a sequence of edits taken from the input.
#include "text/lineindex.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Length = LineIndex::Length;

// Aborting is what makes libFuzzer keep the input as a crash; `what` names the query that
// disagreed.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "line index: %s\n", what);
        std::abort();
    }
}

// Holds at least one entry, so an assign never empties the index. Once the input runs out, each
// draw gives its minimum: one line of length 0.
std::vector<Length> lengths(FuzzedDataProvider &in, std::size_t most)
{
    std::vector<Length> v(in.ConsumeIntegralInRange<std::size_t>(1, most));
    for (Length &l : v)
        l = in.ConsumeIntegralInRange<Length>(0, 40);
    return v;
}

void compare(const LineIndex &index, const std::vector<Length> &model)
{
    check(index.lineCount() == static_cast<int>(model.size()), "line count");
    Length start = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        check(index.lengthOf(static_cast<int>(i)) == model[i], "lengthOf");
        check(index.startOf(static_cast<int>(i)) == start, "startOf");
        start += model[i];
    }
    check(index.total() == start, "total");
    // lineAt: the last line whose start is at or before the position.
    std::size_t line = 0;
    Length lineStart = 0;
    for (Length pos = 0; pos <= start + 2; ++pos) {
        while (line + 1 < model.size() && lineStart + model[line] <= pos)
            lineStart += model[line++];
        check(index.lineAt(pos) == static_cast<int>(line), "lineAt");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    LineIndex index;
    // A newly constructed index must already equal one empty line; it is compared before any edit.
    std::vector<Length> model{0};
    compare(index, model);
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        const int n = static_cast<int>(model.size());
        switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            model = lengths(in, 40);
            index.assign(model);
            break;
        case 1: {
            const int line = in.ConsumeIntegralInRange(0, n - 1);
            model[line] = in.ConsumeIntegralInRange<Length>(0, 40);
            index.setLength(line, model[line]);
            break;
        }
        case 2: {
            const int line = in.ConsumeIntegralInRange(0, n - 1);
            // The lower bound keeps the length from going negative; repeated additions may take it
            // beyond 40.
            const Length delta = in.ConsumeIntegralInRange<Length>(-model[line], 40);
            model[line] += delta;
            index.addToLength(line, delta);
            break;
        }
        case 3: {
            // n itself is allowed, which inserts after the last line.
            const int line = in.ConsumeIntegralInRange(0, n);
            const std::vector<Length> added = lengths(in, 20);
            model.insert(model.begin() + line, added.begin(), added.end());
            index.insertLines(line, added);
            break;
        }
        default: {
            if (n == 1)
                break; // the editor always has a line
            const int line = in.ConsumeIntegralInRange(0, n - 1);
            const int count = in.ConsumeIntegralInRange(1, n - std::max(line, 1));
            if (line + count > n || count >= n)
                break;
            model.erase(model.begin() + line, model.begin() + line + count);
            index.removeLines(line, count);
            break;
        }
        }
        // A full comparison after each step makes a mismatch show at the edit that caused it.
        compare(index, model);
    }
    return 0;
}
