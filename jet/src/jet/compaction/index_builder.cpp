#include "jet/compaction/index_builder.h"

#include <algorithm>

#include "jet/error.h"

namespace morvik::jet {

namespace {

constexpr size_t kRowPointerBytes = 4;
constexpr size_t kChildPointerBytes = 4;

size_t sharedPrefixLength(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t length = 0;
    while (length < a.size() && length < b.size() && a[length] == b[length])
        ++length;
    return length;
}

// One level of the tree: the entries a page stores are consecutive
// "units" (leaf entries, or the last entries of the pages below).
struct Level {
    std::vector<const IndexEntry*> lastEntries;  // of each unit below (leaves: the entries themselves)
    std::vector<size_t> firstUnit;               // per page: its first unit; it runs to the next page's
};

// How many of the keys from `first` fit one page, each taking its key less
// the page's shared prefix plus pointerBytes (the first entry keeps its whole
// key). The cost grows with every entry, so the largest count is found by
// halving.
size_t entriesThatFit(const std::vector<const IndexEntry*>& units, const std::vector<size_t>& sums, size_t first,
                      size_t available, size_t pointerBytes, size_t capacity)
{
    auto cost = [&](size_t count) {
        size_t total = sums[first + count] - sums[first] + count * pointerBytes;
        if (count >= 2)
            total -= (count - 1) * sharedPrefixLength(units[first]->key, units[first + count - 1]->key);
        return total;
    };
    if (cost(1) > capacity)
        throw Error(ErrorKind::Unsupported, "an index key is longer than an index page holds");
    size_t low = 1, high = std::min(available, capacity / pointerBytes);
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (cost(middle) <= capacity)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

std::vector<size_t> keySums(const std::vector<const IndexEntry*>& units)
{
    std::vector<size_t> sums(units.size() + 1, 0);
    for (size_t i = 0; i < units.size(); ++i)
        sums[i + 1] = sums[i] + units[i]->key.size();
    return sums;
}

}  // namespace

BuiltIndex buildIndex(const std::vector<IndexEntry>& entries, PageNumber tablePage, const IndexPageOutput& out)
{
    const size_t capacity = indexEntryCapacity(out.pageSize);
    std::vector<Level> levels(1);
    for (const IndexEntry& entry : entries)
        levels[0].lastEntries.push_back(&entry);

    // Group each level into pages until one page is left.
    for (size_t depth = 0;; ++depth) {
        Level& level = levels[depth];
        const auto& units = level.lastEntries;
        const std::vector<size_t> sums = keySums(units);
        const bool leaf = depth == 0;
        for (size_t first = 0; first < units.size() || (leaf && first == 0);) {
            level.firstUnit.push_back(first);
            if (units.empty())
                break;
            if (leaf) {
                first += entriesThatFit(units, sums, first, units.size() - first, kRowPointerBytes, capacity);
            } else if (first + 1 == units.size()) {
                first += 1;  // a last child alone: its entry and no tail
            } else {
                // Entries for all children but the last, which becomes the tail.
                size_t stored = entriesThatFit(units, sums, first, units.size() - 1 - first,
                                               kRowPointerBytes + kChildPointerBytes, capacity);
                first += stored + 1;
            }
        }
        if (level.firstUnit.size() == 1)
            break;
        Level above;
        for (size_t page = 0; page < level.firstUnit.size(); ++page) {
            size_t end = page + 1 < level.firstUnit.size() ? level.firstUnit[page + 1] : units.size();
            above.lastEntries.push_back(units[end - 1]);
        }
        levels.push_back(std::move(above));
    }

    // Number the pages from the root down, each level in order.
    std::vector<std::vector<PageNumber>> numbers(levels.size());
    BuiltIndex built;
    for (size_t depth = levels.size(); depth-- > 0;)
        for (size_t page = 0; page < levels[depth].firstUnit.size(); ++page) {
            numbers[depth].push_back(out.allocate());
            built.pages.push_back(numbers[depth].back());
        }
    built.root = numbers.back().front();
    std::sort(built.pages.begin(), built.pages.end());

    for (size_t depth = 0; depth < levels.size(); ++depth) {
        const Level& level = levels[depth];
        const size_t pageCount = level.firstUnit.size();
        for (size_t page = 0; page < pageCount; ++page) {
            IndexPage index;
            index.number = numbers[depth][page];
            index.leaf = depth == 0;
            index.table = tablePage;
            index.previous = page > 0 ? numbers[depth][page - 1] : 0;
            index.next = page + 1 < pageCount ? numbers[depth][page + 1] : 0;
            size_t first = level.firstUnit[page];
            size_t end = page + 1 < pageCount ? level.firstUnit[page + 1] : level.lastEntries.size();
            if (index.leaf) {
                index.entries.reserve(end - first);
                for (size_t unit = first; unit < end; ++unit)
                    index.entries.push_back(*level.lastEntries[unit]);
            } else {
                const auto& children = numbers[depth - 1];
                size_t stored = end - first == 1 ? 1 : end - first - 1;
                for (size_t unit = first; unit < first + stored; ++unit) {
                    IndexEntry entry = *level.lastEntries[unit];
                    entry.child = children[unit];
                    index.entries.push_back(std::move(entry));
                }
                if (end - first > 1)
                    index.tail = children[end - 1];
            }
            out.write(index.number, encodeIndexPage(index, out.pageSize));
        }
    }
    return built;
}

BuiltIndex buildIndex(const std::vector<IndexEntry>& entries, PageNumber tablePage, OutputPages& out)
{
    return buildIndex(entries, tablePage,
                      IndexPageOutput{out.pageSize(), [&] { return out.allocate(); },
                                      [&](PageNumber number, std::span<const uint8_t> page) { out.write(number, page); }});
}

}  // namespace morvik::jet
