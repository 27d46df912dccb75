/*
 * Looks up an item by section and key and hands out its value as stored text, decoded text, a
 * filled buffer, a heap copy or a parsed boolean, integer or double. Each getter gets its text
 * through IniFile_GetRawString, and the typed ones then pick a convert overload by the type of the
 * caller's variable. Decoded text lives in the handle's one scratch buffer, so a pointer from
 * IniFile_GetString lasts only until the next decoding on that handle. The buffer and copy forms
 * take their own copy of the text.
 */
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ini/IniModel.h"
#include "zud/Digits.h"

namespace ox::ini {
namespace {

/// How much more than it needs the scratch buffer may keep.
constexpr size_t kMaxScratchSlack = 1024;

using StringGetter = decltype(&IniFile_GetString);

// Replacing the buffer invalidates the pointer given out before. With 256 bytes, a need of 300
// allocates 300, and a later need of 10 keeps them, as 290 spare bytes are within the slack. After
// a need of 5000, a need of 10 goes back to 256. The size test comes first because the unsigned
// subtraction would wrap.
void fitScratch(IniDynBuf& scratch, size_t needed) {
    if (scratch.size() >= needed && scratch.size() - needed <= kMaxScratchSlack) return;
    scratch = IniDynBuf(std::max(needed, IniFile::kMinScratchSize));
}

int32_t getIntoBuffer(StringGetter get, IniFile* ini, const char* section, const char* key,
                      char* buffer, uint32_t size) {
    const char* value = nullptr;
    const int32_t result = get(ini, section, key, &value);
    // A size of 0 has no room even for the terminator, and size - 1 would wrap. Otherwise the text
    // is cut to fit: "hello" with size 4 leaves "hel", and the result does not tell of the cut. A
    // null value leaves an empty string.
    if (size != 0) buffer[textOf(value).copy(buffer, size - 1)] = '\0';
    return result;
}

int32_t getCopy(StringGetter get, IniFile* ini, const char* section, const char* key, char** copy) {
    *copy = nullptr;
    const char* value = nullptr;
    const int32_t result = get(ini, section, key, &value);
    // Nothing was found or decoding failed. The getter's own result says which, and the copy stays
    // null.
    if (value == nullptr) return result;
    *copy = strdup(value);
    // The copy comes from strdup, so the caller owns it and releases it with free.
    return *copy != nullptr ? 1 : kOutOfMemory;
}

bool spells(const char* text, std::string_view word) {
    return compareIgnoringCase(trim(text), word) == 0;
}

bool convert(const char* text, bool& value) {
    // Any other word, such as "yes" or "1", is refused and leaves the caller's variable untouched.
    if (!spells(text, kTrueText) && !spells(text, kFalseText)) return false;
    value = spells(text, kTrueText);
    return true;
}

template <class Integer>
bool convert(const char* text, Integer& value) {
    std::string_view number = trim(text);
    // "+5" is parsed as "5". Taking the plus off "+-5" would leave the valid number "-5", so that
    // text is passed on whole.
    if (number.starts_with('+') && !number.starts_with("+-")) number.remove_prefix(1);
    return zud::parseWhole(number, value);
}

/// The least value that rounds to a decimal number, written out: the number less half a unit of
/// its last digit. Empty for a text that is not a plain decimal number.
std::string lowerRoundingBound(std::string_view number) {
    std::string bound(number);
    // Without an exponent the search gives npos, which min turns into the end of the text.
    const size_t mantissaEnd = std::min(bound.find_first_of("eE"), bound.size());
    const size_t digitsBegin = bound.starts_with('+') || bound.starts_with('-') ? 1 : 0;
    if (digitsBegin >= mantissaEnd ||
        bound.find_first_not_of(".0123456789", digitsBegin) < mantissaEnd) {
        return {};
    }
    // Subtracts one from the last digit, borrowing through zeros: "1.50" becomes "1.49" and then
    // "1.495", and "20" becomes "19.5". The sign is left out, so a negative number moves towards
    // zero. Zeros alone would turn into nines, but such a text cannot overflow and so does not get
    // here.
    for (size_t i = mantissaEnd; i-- > digitsBegin;) {
        if (bound[i] == '.') continue;
        if (bound[i] != '0') {
            --bound[i];
            break;
        }
        bound[i] = '9';
    }
    const bool hasPoint = bound.find('.', digitsBegin) < mantissaEnd;
    return bound.insert(mantissaEnd, hasPoint ? "5" : ".5");
}

/// Whether a text that overflows exceeds the largest double by no more than the rounding of its
/// last digit, as the writer's "%.14e" of the largest double does; then it reads as that double.
/// The bound is judged to the precision of a double: it must not round to infinity.
bool roundsToLargest(const char* text, double& value) {
    const std::string bound = lowerRoundingBound(trim(text));
    // "2e308" has the bound "1.5e308", which is finite, so it reads as the largest double. "3e308"
    // has "2.5e308", which overflows as well, and is refused.
    if (bound.empty() || std::isinf(std::strtod(bound.c_str(), nullptr))) return false;
    // On entry value is the infinity from strtod, of which only the sign is used.
    value = std::copysign(DBL_MAX, value);
    return true;
}

bool convert(const char* text, double& value) {
    char* end = nullptr;
    // strtod does not clear errno when it succeeds. A leftover ERANGE would make "nan" look like
    // an overflow.
    errno = 0;
    value = std::strtod(text, &end);
    // An infinity that is spelled out is a valid value. Only one that comes from overflow has to
    // pass roundsToLargest.
    if (spells(text, "Inf") || spells(text, "+Inf") || spells(text, "-Inf")) return true;
    if (*end != '\0') return false;
    // An underflow still gives the nearest value there is, such as a subnormal one.
    if (errno != ERANGE || std::isfinite(value)) return true;
    return roundsToLargest(text, value);
}

template <class Value>
int32_t getTyped(IniFile* ini, const char* section, const char* key, Value& value,
                 int32_t invalid) {
    const char* text = nullptr;
    IniFile_GetRawString(ini, section, key, &text);
    // Blank text counts as not set and leaves value alone. The double conversion depends on this:
    // strtod takes nothing from an empty text, stops at its terminator, and would let it pass as
    // 0.
    if (text == nullptr || trim(text).empty()) return 0;
    return convert(text, value) ? 1 : invalid;
}

}  // namespace

int32_t IniFile_GetRawString(IniFile* ini, const char* section, const char* key,
                             const char** value) noexcept {
    return ini->giveValue(ini->findItem(section, key), value);
}

int32_t IniFile_GetString(IniFile* ini, const char* section, const char* key,
                          const char** value) noexcept {
    const char* stored = nullptr;
    IniFile_GetRawString(ini, section, key, &stored);
    *value = nullptr;
    if (stored == nullptr) return 0;
    return reportingOutOfMemory([&] {
        const std::string_view text = stored;
        // The extra byte is for the terminator. If the allocation throws, *value is already null,
        // so the caller gets no stale pointer.
        fitScratch(ini->scratch, text.size() + 1);
        unescape(text, ini->scratch.data());
        *value = ini->scratch.data();
        return 1;
    });
}

int32_t IniFile_GetRawStringIntoBuffer(IniFile* ini, const char* section, const char* key,
                                       char* buffer, uint32_t size) noexcept {
    return getIntoBuffer(IniFile_GetRawString, ini, section, key, buffer, size);
}

int32_t IniFile_GetStringIntoBuffer(IniFile* ini, const char* section, const char* key,
                                    char* buffer, uint32_t size) noexcept {
    return getIntoBuffer(IniFile_GetString, ini, section, key, buffer, size);
}

int32_t IniFile_GetRawStringCopy(IniFile* ini, const char* section, const char* key,
                                 char** copy) noexcept {
    return getCopy(IniFile_GetRawString, ini, section, key, copy);
}

int32_t IniFile_GetStringCopy(IniFile* ini, const char* section, const char* key,
                              char** copy) noexcept {
    return getCopy(IniFile_GetString, ini, section, key, copy);
}

int32_t IniFile_GetBoolean(IniFile* ini, const char* section, const char* key,
                           bool* value) noexcept {
    return getTyped(ini, section, key, *value, kInvalidBoolean);
}

int32_t IniFile_GetInt(IniFile* ini, const char* section, const char* key,
                       int32_t* value) noexcept {
    return getTyped(ini, section, key, *value, kInvalidInt);
}

int32_t IniFile_GetUInt(IniFile* ini, const char* section, const char* key,
                        uint32_t* value) noexcept {
    return getTyped(ini, section, key, *value, kInvalidUInt);
}

int32_t IniFile_GetDouble(IniFile* ini, const char* section, const char* key,
                          double* value) noexcept {
    // Judging an overflow builds a std::string, and a bad_alloc that left this noexcept function
    // would end the program.
    return reportingOutOfMemory(
        [&] { return getTyped(ini, section, key, *value, kInvalidDouble); });
}

}  // namespace ox::ini
