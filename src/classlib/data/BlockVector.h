#pragma once

#include <QVector>
#include <algorithm>
#include <utility>

namespace classlib {

// A sequence kept in blocks of bounded size, so that putting one item in or taking one out
// moves one block's items, not everything after it; a tree of block sizes (Fenwick) finds an
// item's block in O(log n) and keeps up with a change in O(log n). A copy shares the blocks
// (each an implicitly shared QVector) until one side writes: a write copies the list of blocks
// and the one block it touches, never the items of the others.
template <typename T>
class BlockVector {
public:
    static constexpr int kMaxBlock = 512; // a fuller block splits in two
    static constexpr int kFill = kMaxBlock / 2;

    BlockVector() = default;

    static BlockVector fromVector(const QVector<T>& items)
    {
        BlockVector out;
        out.m_blocks.reserve((items.size() + kFill - 1) / kFill);
        for (qsizetype i = 0; i < items.size(); i += kFill) {
            out.m_blocks.append(items.mid(i, kFill));
        }
        out.m_size = static_cast<int>(items.size());
        out.rebuildTree();
        return out;
    }

    // n items, item i being make(i).
    template <typename F>
    static BlockVector generate(int n, F&& make)
    {
        BlockVector out;
        out.m_blocks.reserve((n + kFill - 1) / kFill);
        for (int i = 0; i < n; i += kFill) {
            const int count = std::min(kFill, n - i);
            QVector<T> block(count);
            T* items = block.data();
            for (int j = 0; j < count; ++j) {
                items[j] = make(i + j);
            }
            out.m_blocks.append(std::move(block));
        }
        out.m_size = n;
        out.rebuildTree();
        return out;
    }

    QVector<T> toVector() const
    {
        QVector<T> out;
        out.reserve(m_size);
        for (const QVector<T>& block : m_blocks) {
            out.append(block);
        }
        return out;
    }

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    const T& at(int i) const
    {
        const auto [b, offset] = locate(i);
        return m_blocks.at(b).at(offset);
    }

    // Calls f(item) in order while it returns true; false when it stopped early.
    template <typename F>
    bool allOf(F&& f) const
    {
        for (const QVector<T>& block : m_blocks) {
            for (const T& item : block) {
                if (!f(item)) {
                    return false;
                }
            }
        }
        return true;
    }

    void set(int i, T value)
    {
        const auto [b, offset] = locate(i);
        m_blocks[b][offset] = std::move(value);
    }

    void insert(int i, T value)
    {
        if (m_blocks.isEmpty()) {
            m_blocks.append(QVector<T>());
            rebuildTree();
        }
        const auto [b, offset] =
            i == m_size ? std::pair<int, int>(lastBlock(), static_cast<int>(m_blocks.constLast().size())) : locate(i);
        forgetHint();
        QVector<T>& block = m_blocks[b];
        block.insert(offset, std::move(value));
        ++m_size;
        if (block.size() > kMaxBlock) {
            const qsizetype half = block.size() / 2;
            QVector<T> tail = block.mid(half);
            block.resize(half);
            m_blocks.insert(b + 1, std::move(tail));
            rebuildTree();
        } else {
            addToTree(b, 1);
        }
    }

    void append(T value) { insert(m_size, std::move(value)); }

    void remove(int i)
    {
        const auto [b, offset] = locate(i);
        forgetHint();
        QVector<T>& block = m_blocks[b];
        block.remove(offset);
        --m_size;
        if (block.isEmpty()) {
            m_blocks.remove(b);
            rebuildTree();
        } else if (block.size() < kMaxBlock / 4 && b + 1 < m_blocks.size()
                   && block.size() + m_blocks.at(b + 1).size() <= kFill) {
            block.append(m_blocks.at(b + 1)); // keeps the blocks from thinning out
            m_blocks.remove(b + 1);
            rebuildTree();
        } else {
            addToTree(b, -1);
        }
    }

    void clear()
    {
        m_blocks.clear();
        m_tree.clear();
        m_size = 0;
        forgetHint();
    }

    int indexOf(const T& value) const
    {
        int start = 0;
        for (const QVector<T>& block : m_blocks) {
            const qsizetype i = block.indexOf(value);
            if (i >= 0) {
                return start + static_cast<int>(i);
            }
            start += static_cast<int>(block.size());
        }
        return -1;
    }

private:
    int lastBlock() const { return static_cast<int>(m_blocks.size()) - 1; }

    // Block and offset of item i (0 <= i < size). The block found last, and the one after it,
    // are tried first, so a walk in order does not search.
    std::pair<int, int> locate(int i) const
    {
        if (m_hintBlock >= 0) {
            const int end = m_hintStart + static_cast<int>(m_blocks.at(m_hintBlock).size());
            if (i >= m_hintStart && i < end) {
                return {m_hintBlock, i - m_hintStart};
            }
            if (i >= end && m_hintBlock < lastBlock() && i < end + m_blocks.at(m_hintBlock + 1).size()) {
                ++m_hintBlock;
                m_hintStart = end;
                return {m_hintBlock, i - end};
            }
        }
        // The last block whose start is at most i: descend the tree.
        const int n = static_cast<int>(m_tree.size());
        int pos = 0;
        int rest = i;
        int step = 1;
        while (step * 2 <= n) {
            step *= 2;
        }
        for (; step > 0; step /= 2) {
            if (pos + step <= n && m_tree.at(pos + step - 1) <= rest) {
                pos += step;
                rest -= m_tree.at(pos - 1);
            }
        }
        m_hintBlock = pos;
        m_hintStart = i - rest;
        return {pos, rest};
    }

    void forgetHint() { m_hintBlock = -1; }

    void addToTree(int block, int by)
    {
        int* tree = m_tree.data();
        const int n = static_cast<int>(m_tree.size());
        for (int k = block + 1; k <= n; k += k & -k) {
            tree[k - 1] += by;
        }
    }

    void rebuildTree()
    {
        const int n = static_cast<int>(m_blocks.size());
        m_tree.resize(n);
        int* tree = m_tree.data();
        for (int k = 1; k <= n; ++k) {
            tree[k - 1] = static_cast<int>(m_blocks.at(k - 1).size());
        }
        for (int k = 1; k <= n; ++k) {
            const int up = k + (k & -k);
            if (up <= n) {
                tree[up - 1] += tree[k - 1];
            }
        }
        forgetHint();
    }

    QVector<QVector<T>> m_blocks; // never an empty block
    QVector<int> m_tree;          // Fenwick tree of the block sizes
    int m_size = 0;
    mutable int m_hintBlock = -1; // block found last and where it starts
    mutable int m_hintStart = 0;
};

} // namespace classlib
