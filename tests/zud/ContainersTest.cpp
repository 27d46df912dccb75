/*
 * Pins down how the containers grow, copy and fail, and how the tokenizer splits. For Vector this
 * means exact capacities and an unchanged list when a copy throws. For AutoBuffer it means that
 * handles share one block until one of them changes it, also across threads.
 */
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "support/Text.h"
#include "zud/AutoBuffer.h"
#include "zud/Tokenizer.h"
#include "zud/Vector.h"

namespace ox::zud {
namespace {

using exception::OutOfRange;
using testing::ElementsAre;

TEST(Vector, GrowsToTwiceAndOneMoreAndCopiesExactly) {
    Vector<ANSIString> list;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 4; ++i) {
        // From the second round on, the new element is computed from one in the list.
        list.push_back(list.empty() ? ANSIString("x") : list[0] + "y");
        capacities.push_back(list.capacity());
    }
    // Capacity n grows to 2n + 1: 0, 1, 3, 7.
    EXPECT_THAT(capacities, ElementsAre(1, 3, 3, 7));

    Vector<ANSIString> copy(list);
    EXPECT_EQ(copy.capacity(), 4U);
    // The copy is full at 4, so this growth replaces the storage that the argument refers to. The
    // value must be taken before the old element goes.
    copy.push_back(copy[0]);
    copy.reserve(10);
    // A smaller request must not shrink the capacity.
    copy.reserve(2);
    EXPECT_EQ(copy.capacity(), 10U);
    EXPECT_THAT(copy, ElementsAre("x", "xy", "xy", "xy", "x"));
    EXPECT_THROW(copy.reserve(0x20000000), OutOfRange);
    // 0x40000000 elements of four bytes make 2^32 bytes, one more than 32 bits can express.
    EXPECT_THROW(Vector<uint32_t>(0x40000000), OutOfRange);
}

// An element whose copying fails on demand: copiesLeft copies succeed and the next one throws.
// Declaring a copy constructor suppresses the implicit move, so growth has to copy.
struct Fragile {
    static inline int copiesLeft = INT32_MAX;
    static inline int alive = 0;

    explicit Fragile(int number) : value(number) { ++alive; }
    Fragile(const Fragile& other) : value(other.value) {
        // Throws before counting, because no destructor runs for an object whose constructor
        // failed.
        if (copiesLeft-- == 0) throw std::runtime_error("no more copies");
        ++alive;
    }
    ~Fragile() { --alive; }

    int value;
};

TEST(Vector, ACopyThatThrowsDuringGrowthChangesNothing) {
    Vector<Fragile> list;
    for (int i = 0; i < 3; ++i) list.push_back(Fragile(i));
    // The list is full at 3, so growth needs four copies, three old and one new. Failing after 0,
    // 1, 2 and 3 copies hits each of them.
    for (int copies = 0; copies <= 3; ++copies) {
        Fragile::copiesLeft = copies;
        EXPECT_THROW(list.push_back(Fragile(9)), std::runtime_error);
        // The temporary is already gone here, so 3 proves that the half-built storage was
        // destroyed too.
        EXPECT_EQ(Fragile::alive, 3);
        EXPECT_EQ(list.capacity(), 3U);
        EXPECT_EQ(list.back().value, 2);
    }
}

TEST(Tokenizer, SplitsWithAndWithoutEmptyTokens) {
    using Tokens = std::vector<std::string>;
    const auto split = [](const char* text, const char* delimiters, bool keepEmpty) {
        Tokens tokens;
        Tokenizer<ANSIString> tokenizer(text, delimiters, keepEmpty);
        while (tokenizer.hasMoreTokens()) tokens.emplace_back(tokenizer.nextToken().view());
        return tokens;
    };
    // Delimiters are a set of single characters and case-sensitive: with "ab", the 'A' in "2A3"
    // does not split. When empty tokens are kept, delimiters at the ends yield one each, and an
    // empty text yields a single empty token.
    const struct {
        const char *text, *delimiters;
        Tokens without, with;
    } cases[] = {
        {"/a//bc/", "/", {"a", "bc"}, {"", "a", "", "bc", ""}},
        {"a", ",", {"a"}, {"a"}},
        {"", ",", {}, {""}},
        {"1a2A3b4", "ab", {"1", "2A3", "4"}, {"1", "2A3", "4"}},
    };
    for (const auto& [text, delimiters, without, with] : cases) {
        EXPECT_EQ(split(text, delimiters, false), without);
        EXPECT_EQ(split(text, delimiters, true), with);
    }
}

std::string text(const AutoBuffer& buffer) {
    return {buffer.data(), buffer.data() + buffer.size()};
}

TEST(AutoBuffer, NoChangeReachesAnotherHandle) {
    // write() does not change the size, so "XY" at position 2 of "abc" shows as "abX". The last
    // case assigns from the buffer's own block, which must stay readable until the byte is copied.
    const struct {
        void (*change)(AutoBuffer&);
        const char* expected;
    } cases[] = {
        {[](AutoBuffer& b) { b.append("de", 2); }, "abcde"},
        {[](AutoBuffer& b) { b.appendReversed("de", 2); }, "abced"},
        {[](AutoBuffer& b) { b.write(2, "XY", 2); }, "abX"},
        {[](AutoBuffer& b) { *b.grow(1) = '!'; }, "abc!"},
        {[](AutoBuffer& b) { b.shrink(1); }, "ab"},
        {[](AutoBuffer& b) { b.reserve(50); }, "abc"},
        {[](AutoBuffer& b) { b.clear(); }, ""},
        {[](AutoBuffer& b) { b.assign(b.data() + 1, 1); }, "b"},
    };
    for (const auto& [change, expected] : cases) {
        const AutoBuffer original("abc", 3);
        AutoBuffer copy;
        copy = original;
        // Equal pointers prove that the block is shared before the change. Without this the checks
        // below would say nothing about detaching.
        EXPECT_EQ(copy.data(), original.data());
        change(copy);
        EXPECT_EQ(text(copy), expected);
        EXPECT_EQ(text(original), "abc");
        EXPECT_EQ(original.capacity(), 3U);
    }
}

TEST(AutoBuffer, GrowsByATenthOrAtLeast128) {
    AutoBuffer buffer;
    EXPECT_EQ(buffer.data(), nullptr);
    buffer.append("x", 1);
    // One byte needed plus the minimum reserve of 128.
    EXPECT_EQ(buffer.capacity(), 129U);
    buffer.write(9999, "y", 1);
    // 9999 + 1 = 10000 bytes needed plus a tenth. The size stays 1.
    EXPECT_EQ(buffer.capacity(), 11000U);
    buffer.grow(11000);
    // grow() adds to the size, not the capacity: 1 + 11000 = 11001, with no reserve on top.
    EXPECT_EQ(buffer.capacity(), 11001U);
    // The byte lay beyond the size when the block was replaced, so growth must copy the whole old
    // capacity.
    EXPECT_EQ(buffer.data()[9999], 'y');

    // These sums overflow 32 bits, and the shrink asks for one byte more than there is. The size
    // must survive all three.
    EXPECT_THROW(buffer.grow(UINT32_MAX), OutOfRange);
    EXPECT_THROW(buffer.write(UINT32_MAX, "z", 1), OutOfRange);
    EXPECT_THROW(buffer.shrink(11002), OutOfRange);
    EXPECT_EQ(buffer.size(), 11001U);
    buffer.clear();
    EXPECT_EQ(buffer.capacity(), 11001U);
}

TEST(AutoBuffer, ComparesUnsignedBytesAndThenLengths) {
    const AutoBuffer abc("abc", 3);
    EXPECT_EQ(AutoBuffer("ab", 2).compare(abc), -1);
    // As a signed char, 0xF0 would be negative and sort before 'a'.
    EXPECT_EQ(AutoBuffer("\xF0", 1).compare(abc), 1);
    EXPECT_EQ(AutoBuffer("abc", 3).compare(abc), 0);
    EXPECT_TRUE(AutoBuffer() < abc);
}

TEST(AutoBuffer, HandlesOfOneBlockMayLiveOnSeveralThreads) {
    AutoBuffer shared("abc", 3);
    std::vector<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        // Each thread owns a handle to the same block, so the reference count is what they contend
        // for. Each append has to detach first, or "abcd" would grow further or reach other
        // threads.
        threads.emplace_back([own = shared] {
            for (int round = 0; round < 1000; ++round) {
                AutoBuffer copy = own;
                copy.append("d", 1);
                ASSERT_EQ(text(copy), "abcd");
            }
        });
    }
    // Drops the main handle while the threads may still run. Their own handles must keep the block
    // alive.
    shared.release();
}

}  // namespace
}  // namespace ox::zud
