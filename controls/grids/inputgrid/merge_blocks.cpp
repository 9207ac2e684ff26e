/*
 * Keeps merge rectangles in insertion order in m_blocks, together with a row index. m_rows lists,
 * for each row, the ascending indices of the blocks covering it, and m_loose holds blocks too
 * large or malformed to index. push_back indexes a new block at once, while edit, editAll and
 * erasing any block but the last mark the index stale. ensureIndex then rebuilds it before the
 * next lookup, and lookups merge both lists so that their results match a scan in index order.
 */
#include "controls/grids/inputgrid/merge_blocks.h"

#include <algorithm>

namespace
{
// Blocks outside these bounds (or upside down) are kept out of the row index and looked at
// on every lookup, so a stray block cannot make the index huge.
constexpr int kMergeIndexMaxRow = 1 << 20;
constexpr int kMergeIndexMaxHeight = 1 << 16;

bool mergeRowsIndexable(const TGridRect &b)
{
    // Blocks need Top between 0 and Bottom, Bottom below 2^20 and a height below 2^16 to be
    // indexed.
    return b.Top >= 0 && b.Top <= b.Bottom && b.Bottom < kMergeIndexMaxRow &&
           b.Bottom - b.Top < kMergeIndexMaxHeight;
}
} // namespace

void TMergeBlocks::push_back(const TGridRect &gr)
{
    m_blocks.push_back(gr);
    // While the index is stale, the new block is left for the rebuild.
    if (!m_stale)
        indexBlock(int(m_blocks.size()) - 1);
}

void TMergeBlocks::erase(size_t i)
{
    if (i >= m_blocks.size())
        return;
    const bool last = i + 1 == m_blocks.size();
    // Only removing the last block keeps the other indices valid; any other removal shifts them
    // and marks the index stale.
    if (last && !m_stale) {
        // The last block is the last entry of every list holding it.
        const TGridRect &b = m_blocks[i];
        if (mergeRowsIndexable(b)) {
            for (int r = b.Top; r <= b.Bottom; ++r)
                m_rows[size_t(r)].pop_back();
        } else {
            m_loose.pop_back();
        }
    } else {
        m_stale = true;
    }
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(i));
}

void TMergeBlocks::clear()
{
    m_blocks.clear();
    m_rows.clear();
    m_loose.clear();
    m_stale = false;
}

TGridRect &TMergeBlocks::edit(size_t i)
{
    // Any reference handed out may be used to move the block, so the index is marked stale even if
    // it is only read.
    m_stale = true;
    return m_blocks[i];
}

std::vector<TGridRect> &TMergeBlocks::editAll()
{
    m_stale = true;
    return m_blocks;
}

// Gives the lowest index of a block holding the cell. Example: if the row list finds 7 and the
// loose list is 2 and 9, block 2 is returned if it holds the cell; otherwise the scan stops at 9
// and 7 is returned.
int TMergeBlocks::findFirst(int col, int row) const
{
    ensureIndex();
    int found = -1;
    if (row >= 0 && size_t(row) < m_rows.size())
        for (int i : m_rows[size_t(row)])
            if (m_blocks[size_t(i)].Contains(col, row)) {
                found = i;
                break;
            }
    for (int i : m_loose) {
        if (found >= 0 && i > found)
            break;
        if (m_blocks[size_t(i)].Contains(col, row))
            return i;
    }
    return found;
}

// The mirror of findFirst: the highest index of a block holding the cell, or -1.
int TMergeBlocks::findLast(int col, int row) const
{
    ensureIndex();
    int found = -1;
    if (row >= 0 && size_t(row) < m_rows.size()) {
        const auto &list = m_rows[size_t(row)];
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (m_blocks[size_t(*it)].Contains(col, row)) {
                found = *it;
                break;
            }
    }
    for (auto it = m_loose.rbegin(); it != m_loose.rend(); ++it) {
        if (*it < found)
            break;
        if (m_blocks[size_t(*it)].Contains(col, row))
            return *it;
    }
    return found;
}

std::vector<int> TMergeBlocks::reachingRows(int top, int bottom) const
{
    ensureIndex();
    // Loose blocks are included whatever rows they cover; the result is in descending index order
    // without duplicates.
    std::vector<int> out = m_loose;
    const int from = std::max(top, 0);
    const int to = std::min(bottom, int(m_rows.size()) - 1);
    for (int r = from; r <= to; ++r)
        out.insert(out.end(), m_rows[size_t(r)].begin(), m_rows[size_t(r)].end());
    std::sort(out.begin(), out.end(), std::greater<int>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void TMergeBlocks::ensureIndex() const
{
    // The const method rebuilds mutable members.
    if (!m_stale)
        return;
    m_rows.clear();
    m_loose.clear();
    for (int i = 0; i < int(m_blocks.size()); ++i)
        indexBlock(i);
    m_stale = false;
}

void TMergeBlocks::indexBlock(int i) const
{
    const TGridRect &b = m_blocks[size_t(i)];
    if (!mergeRowsIndexable(b)) {
        m_loose.push_back(i);
        return;
    }
    if (m_rows.size() <= size_t(b.Bottom))
        m_rows.resize(size_t(b.Bottom) + 1);
    for (int r = b.Top; r <= b.Bottom; ++r) {
        // Merged lists lay a block on a row in several columns: room for a few at once.
        std::vector<int> &list = m_rows[size_t(r)];
        // The first push on a row reserves room for 16 entries.
        if (list.capacity() == 0)
            list.reserve(16);
        list.push_back(i);
    }
}
