// The input is read as every byte form. A reader refuses it, or gives a value that writes again.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/Target.h"
#include "zud/AutoBuffer.h"
#include "zud/ByteForm.h"
#include "zud/StatusChain.h"
#include "zud/String.h"
#include "zud/Utf8.h"
#include "zud/Vector.h"
#include "zud/osdep/IPAddress.h"

namespace ox::zud {
namespace {

using Bytes = std::vector<uint8_t>;

template <class Error, class Operation>
bool throws(Operation operation) {
    try {
        operation();
        return false;
    } catch (const Error&) {
        return true;
    }
}

uint32_t formSize(const auto& value) {
    return value.serializedSize();
}

uint32_t formSize(const AutoBuffer& buffer) {
    return byteform::kCountSize + buffer.size();
}

/// The form needs exactly the room that it says.
Bytes formOf(const auto& value) {
    const auto writeInto = [&](Bytes& room) {
        uint8_t* cursor = room.data();
        value.serialize(cursor, room.data() + room.size());
        FUZZ_REQUIRE(cursor == room.data() + room.size());
    };
    Bytes form(formSize(value));
    writeInto(form);
    Bytes tooSmall(form.size() - 1);
    FUZZ_REQUIRE(throws<exception::BufferOverflow>([&] { writeInto(tooSmall); }));
    return form;
}

/// Returns the number of bytes taken, which is 0 for a refusal.
size_t readInto(auto& value, const Bytes& bytes) {
    const uint8_t* cursor = bytes.data();
    const uint8_t* end = cursor + bytes.size();
    bool refused = true;
    throws<exception::InvalidSequence>([&] {
        refused = throws<exception::DeserializationError>([&] { value.deserialize(cursor, end); });
    });
    FUZZ_REQUIRE(cursor >= bytes.data() && cursor <= end);
    return refused ? 0 : cursor - bytes.data();
}

template <class T>
void checkForm(const Bytes& input) {
    T value;
    const size_t taken = readInto(value, input);

    // Also what a refusal has left behind is a whole value.
    const Bytes form = formOf(value);
    FUZZ_REQUIRE(taken == 0 || form.size() == taken);
    FUZZ_REQUIRE(readInto(value, form) == form.size() && formOf(value) == form);
}

/// The ring is the input, and the cursor starts where its last byte says.
void checkRing(const Bytes& ring) {
    if (ring.empty()) return;
    const size_t offset = ring.back() % ring.size();
    const uint8_t* reader = ring.data() + offset;
    AutoBuffer buffer;
    if (throws<exception::DeserializationError>(
            [&] { buffer.deserialize(reader, ring.data(), ring.data() + ring.size()); })) {
        return;
    }

    Bytes copy = ring;
    uint8_t* writer = copy.data() + offset;
    buffer.serialize(writer, copy.data(), copy.data() + copy.size());
    FUZZ_REQUIRE(copy == ring && writer - copy.data() == reader - ring.data());
}

/// A character has one encoding, so whatever decodes encodes to the same bytes.
void checkUtf8(std::string_view text) {
    uint32_t count = 0;
    if (throws<exception::InvalidSequence>(
            [&] { count = utf8CountChars(text.begin(), text.end()); })) {
        return;
    }
    std::wstring wide(count, L'\0');
    const wchar_t* wideEnd = Utf8ToWide(text.begin(), text.end(), wide.data(), wide.data() + count);
    std::string bytes(wideToUtf8Size(wide.data(), wideEnd), '\0');
    WideToUtf8(wide.data(), wideEnd, bytes.data(), bytes.data() + bytes.size());
    FUZZ_REQUIRE(bytes == text);
}

template <class... Types>
void checkForms(const Bytes& input) {
    (checkForm<Types>(input), ...);
}

}  // namespace
}  // namespace ox::zud

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ox::zud;
    const Bytes input(data, data + size);
    checkForms<String, ANSIString, UTF8String, ASCIIString, StatusChain, AutoBuffer,
               osdep::IPAddress, Vector<uint32_t>, Vector<String>, Vector<Vector<ANSIString>>>(
        input);
    checkRing(input);
    checkUtf8(fuzz::asText(data, size));
    return 0;
}
