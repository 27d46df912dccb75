#include "zud/Guid.h"

#include <cwchar>
#include <iterator>

#include "zud/ByteForm.h"
#include "zud/Digits.h"
#include "zud/Exception.h"

namespace ox::zud {
namespace {

constexpr size_t kTextLength = 38;

}  // namespace

Guid Guid::parse(const String& text) {
    String::View rest = text.view();
    Guid guid;
    bool valid = takeCharacter(rest, '{') && takeHex(rest, guid.data1) &&
                 takeCharacter(rest, '-') && takeHex(rest, guid.data2) &&
                 takeCharacter(rest, '-') && takeHex(rest, guid.data3);
    for (size_t i = 0; valid && i < sizeof guid.data4; ++i) {
        const bool startsGroup = i == 0 || i == 2;
        valid = (!startsGroup || takeCharacter(rest, '-')) && takeHex(rest, guid.data4[i]);
    }
    if (!valid || rest != L"}") throwHere(exception::BadGuidString());
    return guid;
}

String Guid::toString() const {
    wchar_t text[kTextLength + 1];
    std::swprintf(text, std::size(text), L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  data1, data2, data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5],
                  data4[6], data4[7]);
    return text;
}

void Guid::serialize(uint8_t*& cursor, const uint8_t* end) const {
    byteform::writeBytes(cursor, end, this, sizeof(Guid));
}

const Guid& Guid::fixedValue() noexcept {
    static constexpr Guid kNil;
    return kNil;
}

}  // namespace ox::zud
