/*
 * Checks the byte forms of strings, buffers, vectors and status chains in both directions.
 * expectForm() carries most of it: it writes a value through written(), reads the bytes back
 * through readInto(), and tries each shorter length on both sides. Further tests feed in malformed
 * bytes and let a buffer wrap round a ring.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/Text.h"
#include "zud/AutoBuffer.h"
#include "zud/StatusChain.h"
#include "zud/String.h"
#include "zud/Vector.h"

namespace ox::zud {
namespace {

using namespace exception;
using namespace std::string_view_literals;

// Buffers are heap blocks of the exact size, so that the sanitizers see any step outside them.

/// A write that throws leaves the cursor and every byte of the buffer as they were.
template <class T>
std::string written(const T& value, size_t room) {
    constexpr uint8_t kUntouched = 0xEE;
    std::vector<uint8_t> buffer(room, kUntouched);
    uint8_t* cursor = buffer.data();
    try {
        value.serialize(cursor, buffer.data() + room);
    } catch (const BufferOverflow&) {
        EXPECT_EQ(cursor, buffer.data());
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kUntouched), room);
        // Passed on so that the caller can check that the write was refused.
        throw;
    }
    return {buffer.data(), cursor};
}

template <class T>
void readInto(T& value, std::string_view form) {
    const std::vector<uint8_t> buffer(form.begin(), form.end());
    const uint8_t* cursor = buffer.data();
    value.deserialize(cursor, buffer.data() + buffer.size());
    // A complete form must be used up to its last byte. A refused one throws before this check.
    EXPECT_EQ(cursor, buffer.data() + buffer.size());
}

/// `value` is written as `form`, which replaces whatever `target` holds when it is read, and every
/// shorter buffer is refused both ways.
template <class T>
void expectForm(const T& value, std::string_view form, T target) {
    SCOPED_TRACE(testing::PrintToString(std::string(form)));
    EXPECT_EQ(written(value, form.size()), form);
    // Types without serializedSize() skip this check instead of failing to compile.
    if constexpr (requires { value.serializedSize(); }) {
        EXPECT_EQ(value.serializedSize(), form.size());
    }
    for (size_t size = 0; size < form.size(); ++size) {
        // A new copy for each length, so that one refused read cannot influence the next.
        T scratch = target;
        EXPECT_THROW(written(value, size), BufferOverflow) << size;
        EXPECT_THROW(readInto(scratch, form.substr(0, size)), DeserializationError) << size;
    }
    readInto(target, form);
    // Writing the target again compares by bytes, which also notices differences that the strings'
    // case-blind operator== would miss.
    EXPECT_EQ(written(target, form.size()), form);
}

// A form starts with a 32-bit count, low byte first. ANSIString and ASCIIString count a final NUL,
// so "x" has length 2 and "" has 1. String and UTF8String store none, and String counts UTF-8
// bytes: 2 for "é".
TEST(ByteForms, AreExactAndRefuseEveryShorterBuffer) {
    expectForm<String>(L"é", "\2\0\0\0\xC3\xA9"sv, L"old text");
    expectForm<String>(L"", "\0\0\0\0"sv, L"old text");
    expectForm<ANSIString>("x", "\2\0\0\0x\0"sv, "old text");
    expectForm<ASCIIString>("", "\1\0\0\0\0"sv, "old text");
    expectForm<UTF8String>("x", "\1\0\0\0x"sv, "old text");
    expectForm<AutoBuffer>({"xy", 2}, "\2\0\0\0xy"sv, {"old", 3});

    Vector<uint32_t> numbers;
    numbers.push_back(0x04030201);
    expectForm(numbers, "\1\0\0\0\1\2\3\4"sv, {});
    expectForm({}, "\0\0\0\0"sv, numbers);

    StatusChain plain;
    plain.setCode(-1);
    // `full` first pushes the copied state (-1, no message), then sets 7 and "é" and pushes again.
    // Its form is the current code and message, the count 2, and both entries, oldest first.
    StatusChain full = plain;
    const String message = L"é";
    full.pushToChain();
    full.setCode(7);
    full.setMessage(&message);
    full.pushToChain();
    expectForm(plain, "\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0"sv, full);
    expectForm(full,
               "\7\0\0\0\2\0\0\0\xC3\xA9"
               "\2\0\0\0"
               "\xFF\xFF\xFF\xFF\0\0\0\0"
               "\7\0\0\0\2\0\0\0\xC3\xA9"sv,
               plain);
}

TEST(ByteForms, HostileFormsThrowAndLeaveTheValue) {
    ANSIString narrow = "kept";
    // A length of 0 leaves no place for the NUL, the second form does not end in one, and the
    // third claims 4294967295 bytes.
    for (const auto form : {"\0\0\0\0"sv, "\2\0\0\0xy"sv, "\xFF\xFF\xFF\xFFx\0"sv}) {
        EXPECT_THROW(readInto(narrow, form), DeserializationError);
    }
    EXPECT_EQ(narrow.view(), "kept");

    String wide = L"kept";
    // 0xC3 starts a two-byte sequence that the form does not finish.
    EXPECT_THROW(readInto(wide, "\2\0\0\0x\xC3"sv), InvalidSequence);
    EXPECT_EQ(wide.view(), L"kept");

    Vector<String> list;
    list.push_back(wide);
    // The huge count must be refused by the bytes at hand. In the next form the first of two
    // strings is complete, yet the list must not take it over.
    EXPECT_THROW(readInto(list, "\xFF\xFF\xFF\x7F\0\0\0\0"sv), DeserializationError);
    EXPECT_THROW(readInto(list, "\2\0\0\0\0\0\0\0"sv), DeserializationError);
    EXPECT_EQ(list.size(), 1U);
}

TEST(ByteForms, ABufferWrapsRoundARingAtAnyPoint) {
    const AutoBuffer value("abc", 3);
    // The form takes 4 + 3 = 7 bytes, so a ring of 7 is filled completely and both cursors return
    // to their start. Going through all offsets also splits the length field.
    for (const size_t size : {7, 9}) {
        for (size_t offset = 0; offset < size; ++offset) {
            std::vector<uint8_t> ring(size);
            uint8_t* const start = ring.data();
            uint8_t* writer = start + offset;
            const uint8_t* reader = writer;
            value.serialize(writer, start, start + size);
            AutoBuffer copy("old", 3);
            copy.deserialize(reader, start, start + size);
            EXPECT_EQ(copy.compare(value), 0);
            // For size 9 and offset 5 the cursor ends at 12 % 9 = 3.
            EXPECT_EQ(writer, start + (offset + 7) % size);
            EXPECT_EQ(reader, writer);
        }
    }

    // The first byte makes the stored length 3, so the form needs 7 bytes and the ring has 6.
    // Writing and reading must both refuse.
    uint8_t ring[6] = {3};
    uint8_t* writer = ring;
    const uint8_t* reader = ring;
    AutoBuffer copy;
    EXPECT_THROW(value.serialize(writer, ring, ring + 6), BufferOverflow);
    EXPECT_THROW(copy.deserialize(reader, ring, ring + 6), DeserializationError);
}

}  // namespace
}  // namespace ox::zud
