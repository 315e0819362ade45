// The blocked row store against a plain vector: the same items after any mix of inserts,
// removals and writes that splits and merges blocks, and copies that keep their own moment.
#include "BlockVector.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using classlib::BlockVector;

namespace {

void expectSame(const BlockVector<int>& blocks, const QVector<int>& plain, int step)
{
    ASSERT_EQ(blocks.size(), plain.size()) << "step " << step;
    ASSERT_EQ(blocks.toVector(), plain) << "step " << step;
    // Reads out of order, as a binary search does.
    for (int i = plain.size() - 1; i >= 0; i -= 97) {
        ASSERT_EQ(blocks.at(i), plain.at(i)) << "step " << step << ", item " << i;
    }
}

TEST(BlockVector, FollowsAPlainVectorThroughGrowthAndShrinkage)
{
    QRandomGenerator rng(11);
    QVector<int> plain;
    for (int i = 0; i < 700; ++i) {
        plain.append(i);
    }
    BlockVector<int> blocks = BlockVector<int>::fromVector(plain);
    BlockVector<int> held = blocks;
    QVector<int> heldPlain = plain;
    for (int step = 0; step < 12000; ++step) {
        // Grows to a few thousand items, then shrinks to a handful, crossing block sizes both ways.
        const bool growing = step < 6000;
        const int kind = int(rng.bounded(10));
        const int n = plain.size();
        if (n == 0 || (growing ? kind < 6 : kind < 1)) {
            // Clustered inserts overfill one block; the ends are the edge cases.
            const int at = kind == 0 ? 0 : kind == 1 ? n : (n / 3 + int(rng.bounded(20))) % (n + 1);
            blocks.insert(at, step);
            plain.insert(at, step);
        } else if (kind < 8) {
            const int at = kind == 7 ? n - 1 : int(rng.bounded(n));
            blocks.remove(at);
            plain.remove(at);
        } else {
            const int at = int(rng.bounded(n));
            blocks.set(at, -step);
            plain[at] = -step;
        }
        if (step % 500 == 0) {
            expectSame(blocks, plain, step);
            expectSame(held, heldPlain, step); // a copy taken earlier is not touched by the writes
            held = blocks;
            heldPlain = plain;
        }
    }
    expectSame(blocks, plain, -1);
    expectSame(held, heldPlain, -1);
}

TEST(BlockVector, WalkInOrderSearchAndEmpty)
{
    BlockVector<int> blocks = BlockVector<int>::generate(2000, [](int i) { return i * 2; });
    int expected = 0;
    EXPECT_TRUE(blocks.allOf([&](int v) { return v == 2 * expected++; }));
    EXPECT_EQ(expected, 2000);
    EXPECT_EQ(blocks.indexOf(3998), 1999);
    EXPECT_EQ(blocks.indexOf(3), -1);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(blocks.at(i), 2 * i);
    }
    while (!blocks.isEmpty()) {
        blocks.remove(0);
    }
    EXPECT_EQ(blocks.indexOf(0), -1);
    blocks.append(5); // usable again once emptied
    EXPECT_EQ(blocks.toVector(), QVector<int>{5});
}

} // namespace
