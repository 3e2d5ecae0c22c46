/*
 * Maintains an index as a B-tree of IndexPages kept in a page cache. Each intermediate entry
 * carries the last key and row beneath its child, so lookups descend by comparing against those
 * entries and then follow the leaf chain. insert and remove recurse down to one leaf and return a
 * Change that tells each parent to update the child's entry, add the entry of a page split off
 * before it, or drop a freed child. The root's page number never changes: an overflowing root
 * pushes its entries down, and an emptied root becomes an empty leaf. Changed pages are written
 * through store, which keeps the cache in step.
 */
#include "jet/indexes/index_tree.h"

#include <algorithm>

#include "jet/error.h"
#include "jet/storage/page_allocator.h"

namespace morvik::jet {

namespace {

// Jet trees are a few levels deep; anything deeper is a loop in a damaged file.
constexpr int kMaxDepth = 16;

bool entryLess(const IndexEntry& a, const IndexEntry& b)
{
    return compareIndexEntries(a, b) < 0;
}

IndexEntry withoutChild(const IndexEntry& entry)
{
    return IndexEntry{entry.key, entry.row, 0};
}

}  // namespace

// What a recursive insert or remove reports to the parent of the page it reached; a parent that
// receives nothing to act on leaves its own page unwritten.
struct IndexTree::Change {
    bool found = true;                    // remove: the entry was there
    bool emptied = false;                 // the page was freed
    std::optional<IndexEntry> newLast;    // the last entry beneath the page changed
    std::optional<IndexEntry> splitOff;   // a new page before this one (its last entry, child: the page)
};

// Without a shared cache, the tree owns one for its lifetime.
IndexTree::IndexTree(PageTransaction& pages, PageNumber root, uint32_t pageMapPointer, PageNumber table,
                     std::string name, IndexPageCache* cache)
    : pages_(pages),
      root_(root),
      pageMapPointer_(pageMapPointer),
      table_(table),
      name_(std::move(name)),
      ownCache_(cache ? nullptr : std::make_unique<IndexPageCache>()),
      cache_(cache ? cache : ownCache_.get())
{
}

IndexPage& IndexTree::load(PageNumber number) const
{
    // A page decoded once stays cached, so changes made through the returned reference and then
    // stored are what later loads see.
    if (auto found = cache_->find(number); found != cache_->end())
        return found->second;
    IndexPage page = decode(number);
    return cache_->emplace(number, std::move(page)).first->second;
}

IndexPage IndexTree::decode(PageNumber number) const
{
    // Page 0 and numbers at or past the end are refused before any read, so a damaged pointer
    // gives Corrupt.
    if (number == 0 || number >= pages_.pageCount())
        throw Error(ErrorKind::Corrupt, "index " + name_ + " refers to page " + std::to_string(number) +
                                            ", which is outside the file");
    try {
        return decodeIndexPage(*pages_.view(number), number);
    } catch (const Error& error) {
        // The error kind is kept; the index name is added to the message.
        throw Error(error.kind(), "index " + name_ + ": " + error.what());
    }
}

void IndexTree::store(const IndexPage& page)
{
    pages_.write(page.number, encodeIndexPage(page, pages_.pageSize()));
    IndexPage& cached = (*cache_)[page.number];
    // When page is the cached object itself there is nothing to copy; otherwise the cache takes
    // what was written.
    if (&cached != &page)
        cached = page;
}

size_t IndexTree::childCount(const IndexPage& page) const
{
    return page.entries.size() + (page.tail != 0 ? 1 : 0);
}

PageNumber IndexTree::childPage(const IndexPage& page, size_t child) const
{
    return child < page.entries.size() ? page.entries[child].child : page.tail;
}

size_t IndexTree::childFor(const IndexPage& page, const IndexEntry& target) const
{
    // Each entry holds the last key beneath its child, so the first entry not less than the target
    // names the child whose range covers it. A target past every entry goes to the tail if there
    // is one, else to the last child, whose range an insert then extends.
    auto at = std::lower_bound(page.entries.begin(), page.entries.end(), target, entryLess);
    if (at != page.entries.end())
        return size_t(at - page.entries.begin());
    if (page.tail != 0)
        return page.entries.size();
    if (page.entries.empty())
        throw Error(ErrorKind::Corrupt, "index " + name_ + ": intermediate page " + std::to_string(page.number) +
                                            " has no children");
    return page.entries.size() - 1;
}

// Several children: the last is the tail and has no entry; one child: it
// has its entry and there is no tail.
void IndexTree::normaliseTail(IndexPage& page) const
{
    if (page.leaf)
        return;
    // Entries A→5 and B→7 with no tail become A→5 with tail 7.
    if (page.tail == 0 && page.entries.size() >= 2) {
        page.tail = page.entries.back().child;
        page.entries.pop_back();
    } else if (page.tail != 0 && page.entries.empty()) {
        IndexEntry last = lastEntryBelow(page.tail);
        last.child = page.tail;
        page.entries.push_back(std::move(last));
        page.tail = 0;
    }
}

IndexEntry IndexTree::lastEntryBelow(PageNumber number) const
{
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        const IndexPage& page = load(number);
        if (page.leaf) {
            if (page.entries.empty())
                throw Error(ErrorKind::Corrupt, "index " + name_ + ": leaf page " + std::to_string(number) +
                                                    " under an intermediate page is empty");
            return withoutChild(page.entries.back());
        }
        if (childCount(page) == 0)
            throw Error(ErrorKind::Corrupt, "index " + name_ + ": intermediate page " + std::to_string(number) +
                                                " has no children");
        // The last child holds the greatest entries, so following it down reaches the page's last
        // entry.
        number = childPage(page, childCount(page) - 1);
    }
    throw Error(ErrorKind::Corrupt, "index " + name_ + " is deeper than any index can be (a loop?)");
}

void IndexTree::walkFrom(PageNumber number, int depth, const std::function<bool(const IndexEntry&)>& visit,
                         bool& going) const
{
    if (depth > kMaxDepth)
        throw Error(ErrorKind::Corrupt, "index " + name_ + " is deeper than any index can be (a loop?)");
    // decode rather than load, so a walk does not fill the cache.
    const IndexPage page = decode(number);
    if (page.leaf) {
        for (const auto& entry : page.entries)
            if (!(going = visit(entry)))
                return;
        return;
    }
    for (size_t child = 0; child < childCount(page) && going; ++child)
        walkFrom(childPage(page, child), depth + 1, visit, going);
}

void IndexTree::walk(const std::function<bool(const IndexEntry&)>& visit) const
{
    bool going = true;
    walkFrom(root_, 0, visit, going);
}

std::vector<IndexEntry> IndexTree::entries() const
{
    std::vector<IndexEntry> all;
    walk([&](const IndexEntry& entry) {
        all.push_back(entry);
        return true;
    });
    return all;
}

std::vector<RowId> IndexTree::rowsWithKey(std::span<const uint8_t> key) const
{
    // The target's row is {0, 0}, so lower_bound stops at the first entry with this key, both on
    // the way down and on the leaf.
    IndexEntry target{std::vector<uint8_t>(key.begin(), key.end()), RowId{0, 0}, 0};
    const IndexPage* page = &load(root_);
    for (int depth = 0; !page->leaf; ++depth) {
        if (depth > kMaxDepth)
            throw Error(ErrorKind::Corrupt, "index " + name_ + " is deeper than any index can be (a loop?)");
        page = &load(childPage(*page, childFor(*page, target)));
    }
    std::vector<RowId> rows;
    auto at = std::lower_bound(page->entries.begin(), page->entries.end(), target, entryLess);
    // Equal keys may go on over the following leaves.
    for (PageNumber hops = 0;; ++hops) {
        for (; at != page->entries.end(); ++at) {
            // Keys are sorted, so the first entry with a different key ends the run.
            if (compareIndexKeys(at->key, key) != 0)
                return rows;
            rows.push_back(at->row);
        }
        if (page->next == 0)
            return rows;
        // More hops than the file has pages means the next links loop.
        if (hops > pages_.pageCount())
            throw Error(ErrorKind::Corrupt, "index " + name_ + ": its leaf pages link in a loop");
        page = &load(page->next);
        at = page->entries.begin();
    }
}

bool IndexTree::containsKey(std::span<const uint8_t> key) const
{
    return !rowsWithKey(key).empty();
}

PageNumber IndexTree::newPage()
{
    PageNumber number = allocatePage(pages_);
    // The new page must also be listed in the index's own page map; if its bit cannot be set, the
    // change is refused.
    if (pageMapPointer_ != 0 && !setUsageMapBit(pages_, rowIdFromPointer(pageMapPointer_), number, true))
        throw Error(ErrorKind::Unsupported, "the page map of index " + name_ + " cannot list page " +
                                                std::to_string(number) + "; compact the database first");
    return number;
}

// `page` may be the cached page itself, which goes with it.
void IndexTree::freePage(const IndexPage& page)
{
    // The numbers are copied first because page may be the cached object that the erase at the end
    // removes.
    const PageNumber number = page.number, previousPage = page.previous, nextPage = page.next;
    // Neighbours are linked to each other, so the level's chain skips the freed page.
    if (previousPage != 0)
        setNeighbour(previousPage, false, nextPage);
    if (nextPage != 0)
        setNeighbour(nextPage, true, previousPage);
    releasePage(pages_, number);
    if (pageMapPointer_ != 0)
        setUsageMapBit(pages_, rowIdFromPointer(pageMapPointer_), number, false);
    cache_->erase(number);
}

void IndexTree::setNeighbour(PageNumber number, bool previous, PageNumber value)
{
    IndexPage& page = load(number);
    (previous ? page.previous : page.next) = value;
    store(page);
}

// Moves the first half of the entries (by their bytes) to a new page placed
// before this one; returns the new page's entry for the parent. The caller
// stores `page`.
IndexEntry IndexTree::split(IndexPage& page)
{
    // An entry too long for a page on its own cannot be split away.
    if (page.entries.size() < 2)
        throw Error(ErrorKind::Unsupported, "an entry of index " + name_ + " is too long for an index page");
    size_t total = 0;
    for (const auto& entry : page.entries)
        total += entry.key.size();
    size_t head = 0, taken = 0;
    // At least one entry moves and at least one stays; moving stops once the moved keys reach half
    // the key bytes. With keys of 10, 10, 10 and 10 bytes, after two 20*2 is no longer below 40,
    // so two move.
    while (head + 1 < page.entries.size() && (head == 0 || taken * 2 < total))
        taken += page.entries[head++].key.size();

    IndexPage fresh;
    fresh.number = newPage();
    fresh.leaf = page.leaf;
    fresh.table = table_;
    // The new page takes the old page's place in the level's chain: previous, then fresh, then
    // page.
    fresh.previous = page.previous;
    fresh.next = page.number;
    fresh.entries.assign(page.entries.begin(), page.entries.begin() + long(head));
    page.entries.erase(page.entries.begin(), page.entries.begin() + long(head));
    if (page.previous != 0)
        setNeighbour(page.previous, false, fresh.number);
    page.previous = fresh.number;

    // The parent's entry for the new page is that page's last entry, with its child pointing at
    // it.
    IndexEntry forParent = withoutChild(fresh.entries.back());
    forParent.child = fresh.number;
    if (!fresh.leaf) {
        // Its last entry becomes its tail, the shape every page with several children keeps.
        normaliseTail(fresh);
        // Intermediate pages link only to neighbours under the same parent.
        PageNumber lastChild = childPage(fresh, childCount(fresh) - 1);
        PageNumber firstChild = childPage(page, 0);
        IndexPage& last = load(lastChild);
        // Leaves keep their links across parents, because rowsWithKey follows next from leaf to
        // leaf.
        if (!last.leaf) {
            last.next = 0;
            store(last);
            setNeighbour(firstChild, true, 0);
        }
    }
    // Splitting by key bytes does not promise that each half fits, so both are checked before the
    // new page is stored.
    if (!fitsIndexPage(fresh, pages_.pageSize()) || !fitsIndexPage(page, pages_.pageSize()))
        throw Error(ErrorKind::Unsupported, "the entries of index " + name_ + " are too long to split");
    store(fresh);
    return forParent;
}

IndexTree::Change IndexTree::insertInto(PageNumber number, const IndexEntry& entry, bool root)
{
    IndexPage& page = load(number);
    Change change;
    if (page.leaf) {
        auto at = std::lower_bound(page.entries.begin(), page.entries.end(), entry, entryLess);
        // The same key and row twice is refused, since each pair has one place in the index.
        if (at != page.entries.end() && compareIndexEntries(*at, entry) == 0)
            throw Error(ErrorKind::Corrupt, "index " + name_ + " already has an entry for row " + entry.row.toString());
        bool last = at == page.entries.end();
        page.entries.insert(at, withoutChild(entry));
        // An entry added after all others becomes the leaf's new last, which each ancestor whose
        // last child this is must copy.
        if (last)
            change.newLast = withoutChild(entry);
    } else {
        size_t child = childFor(page, entry);
        bool isTail = child == page.entries.size();
        bool isLast = child + 1 == childCount(page);
        Change below = insertInto(childPage(page, child), entry, false);
        // Nothing below changed a last entry or split, so this page is left unwritten.
        if (!below.newLast && !below.splitOff)
            return change;
        if (below.newLast) {
            // The tail has no entry to update.
            if (!isTail) {
                page.entries[child].key = below.newLast->key;
                page.entries[child].row = below.newLast->row;
            }
            if (isLast)
                change.newLast = below.newLast;
        }
        if (below.splitOff) {
            // The split-off page lies before the child, so its entry takes the child's position
            // and the child's entry moves one on.
            page.entries.insert(page.entries.begin() + long(child), *below.splitOff);
            normaliseTail(page);
        }
    }
    if (!fitsIndexPage(page, pages_.pageSize())) {
        if (root) {
            // The root stays where it is: its entries move down to a new
            // page, which is split under it.
            IndexPage moved = page;
            moved.number = newPage();
            moved.previous = moved.next = 0;
            IndexEntry first = split(moved);
            store(moved);
            // The root keeps its page number, so the real index's root pointer stays valid. It now
            // holds the new first half's entry, with moved as tail.
            page.leaf = false;
            page.entries = {first};
            page.tail = moved.number;
        } else {
            // The parent inserts the returned entry in front of this page's own.
            change.splitOff = split(page);
        }
    }
    store(page);
    return change;
}

void IndexTree::insert(const IndexEntry& entry)
{
    insertInto(root_, entry, true);
}

IndexTree::Change IndexTree::removeFrom(PageNumber number, const IndexEntry& entry, bool root)
{
    IndexPage& page = load(number);
    Change change;
    if (page.leaf) {
        auto at = std::lower_bound(page.entries.begin(), page.entries.end(), entry, entryLess);
        // A missing entry changes nothing and writes nothing; the caller learns of it through
        // found.
        if (at == page.entries.end() || compareIndexEntries(*at, entry) != 0) {
            change.found = false;
            return change;
        }
        bool wasLast = at + 1 == page.entries.end();
        page.entries.erase(at);
        // A non-root leaf left empty is unlinked and freed; the root leaf may stay empty.
        if (page.entries.empty() && !root) {
            freePage(page);
            change.emptied = true;
            return change;
        }
        // Removing the last entry gives a new last, which parents copy as they do on insert.
        if (wasLast && !page.entries.empty())
            change.newLast = withoutChild(page.entries.back());
        store(page);
        return change;
    }
    size_t child = childFor(page, entry);
    bool isTail = child == page.entries.size();
    bool isLast = child + 1 == childCount(page);
    Change below = removeFrom(childPage(page, child), entry, false);
    // Not found below means no page changed.
    if (!below.found)
        return below;
    if (below.emptied) {
        if (isTail)
            page.tail = 0;
        else
            page.entries.erase(page.entries.begin() + long(child));
        if (childCount(page) == 0) {
            // A root with no children becomes an empty leaf in place, keeping its page number.
            if (root) {
                page.leaf = true;
                store(page);
                return change;
            }
            freePage(page);
            change.emptied = true;
            return change;
        }
        if (isLast) {
            // The child before the removed one is last now; its entry is
            // stored (a tail has no predecessor without an entry).
            change.newLast = withoutChild(page.entries.back());
        }
        // Dropping a child can leave a lone tail, or several entries with no tail; this restores
        // the expected shape.
        normaliseTail(page);
    } else if (below.newLast) {
        if (!isTail) {
            page.entries[child].key = below.newLast->key;
            page.entries[child].row = below.newLast->row;
        }
        if (isLast)
            change.newLast = below.newLast;
    } else {
        // Nothing the parent must see has changed.
        return change;
    }
    store(page);
    return change;
}

bool IndexTree::remove(const IndexEntry& entry)
{
    // True when the entry was present and has been removed.
    return removeFrom(root_, entry, true).found;
}

}  // namespace morvik::jet
