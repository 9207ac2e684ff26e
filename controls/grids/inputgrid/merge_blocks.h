#pragma once
// The merged blocks of a grid in the order they were added, with an index by row so that
// finding the block over a cell looks only at the blocks reaching into that row. Blocks may
// overlap; the first one in order that holds a cell owns it.
//
// Adding a block keeps the index; removing or changing one (erase, clear, edit, editAll)
// drops it and the next lookup rebuilds it, so a run of changes costs one rebuild.

#include "platform/vcl/widgets/string_grid.h"

#include <vector>

class TMergeBlocks
{
public:
    const std::vector<TGridRect> &blocks() const { return m_blocks; }
    size_t size() const { return m_blocks.size(); }
    bool empty() const { return m_blocks.empty(); }
    const TGridRect &operator[](size_t i) const { return m_blocks[i]; }

    void push_back(const TGridRect &gr);
    void erase(size_t i);
    void clear();
    TGridRect &edit(size_t i);
    std::vector<TGridRect> &editAll();

    // The first (or last) block in order holding the cell, or -1.
    int findFirst(int col, int row) const;
    int findLast(int col, int row) const;
    // Every block that may reach into rows top..bottom (a superset: blocks whose rows cannot
    // be indexed are always listed), in descending order.
    std::vector<int> reachingRows(int top, int bottom) const;

private:
    void ensureIndex() const;
    void indexBlock(int i) const;

    std::vector<TGridRect> m_blocks;
    // Block indices per row, ascending, for blocks of sensible rows; the rest in m_loose.
    mutable std::vector<std::vector<int>> m_rows;
    mutable std::vector<int> m_loose;
    mutable bool m_stale = false;
};
