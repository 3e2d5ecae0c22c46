// The tree of one physical index, read and changed through a page
// transaction.
//
// Shape (as Access builds it): the root page never moves; it is a leaf while
// the index fits in one page, else an intermediate page. An intermediate page
// with several children stores an entry for each child but the last, which
// is its "tail" page; with one child it stores that child's entry and no
// tail. The entry of a child is the last entry beneath it. Leaf pages are
// linked to their neighbours from the first to the last; intermediate pages
// only to their neighbours under the same parent.
//
// Inserting splits a full page in two (the new page takes the first half
// and goes before it; a full root moves its entries down to a new page
// first). Removing the last entry of a page other than the root frees it
// (the free-page map) and unlinks it; the root of an emptied index becomes an
// empty leaf. New pages come from the allocator and are listed in the
// index's page map; freed ones are taken off it.
//
// Decoded pages are kept for the life of the tree's page cache (see
// IndexPageCache), so a batch of writes decodes each page it touches once;
// every change is still encoded into the transaction at once, so the
// transaction's pages are always current and the cache may be dropped
// between calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <span>
#include <string>
#include <vector>

#include "jet/indexes/index_page.h"
#include "jet/storage/page_transaction.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

// Decoded index pages of one write operation, shared by the trees of its
// indexes (page numbers do not repeat across indexes). Only valid while the
// transaction it was filled from lives; clear it whenever no tree call runs.
using IndexPageCache = std::unordered_map<PageNumber, IndexPage>;

class IndexTree {
public:
    // pageMap: the index's map of its pages (0 when it has none); table: the
    // table definition's first page, written into new pages. Without a
    // cache, the tree keeps its own.
    IndexTree(PageTransaction& pages, PageNumber root, uint32_t pageMapPointer, PageNumber table, std::string name,
              IndexPageCache* cache = nullptr);

    // Every entry in index order, by walking the tree (not the leaf links).
    std::vector<IndexEntry> entries() const;
    // Calls visit for each leaf entry in order until it returns false.
    void walk(const std::function<bool(const IndexEntry&)>& visit) const;

    // The entries whose key equals `key`, in order (rows ascending).
    std::vector<RowId> rowsWithKey(std::span<const uint8_t> key) const;
    bool containsKey(std::span<const uint8_t> key) const;

    // Throws Corrupt when the entry is already there (key and row).
    void insert(const IndexEntry& entry);
    // Returns false when no entry matches key and row.
    bool remove(const IndexEntry& entry);

private:
    struct Change;

    // The decoded page, kept in the cache: change it in place, then store it.
    IndexPage& load(PageNumber number) const;
    // Decoded without keeping it, for walks over the whole index.
    IndexPage decode(PageNumber number) const;
    void store(const IndexPage& page);
    size_t childCount(const IndexPage& page) const;
    size_t childFor(const IndexPage& page, const IndexEntry& target) const;
    PageNumber childPage(const IndexPage& page, size_t child) const;
    void normaliseTail(IndexPage& page) const;
    IndexEntry lastEntryBelow(PageNumber number) const;
    void walkFrom(PageNumber number, int depth, const std::function<bool(const IndexEntry&)>& visit, bool& going) const;

    Change insertInto(PageNumber number, const IndexEntry& entry, bool root);
    Change removeFrom(PageNumber number, const IndexEntry& entry, bool root);
    IndexEntry split(IndexPage& page);
    PageNumber newPage();
    void freePage(const IndexPage& page);
    void setNeighbour(PageNumber number, bool previous, PageNumber value);

    PageTransaction& pages_;
    PageNumber root_;
    uint32_t pageMapPointer_;
    PageNumber table_;
    std::string name_;
    std::unique_ptr<IndexPageCache> ownCache_;
    IndexPageCache* cache_;
};

}  // namespace morvik::jet
