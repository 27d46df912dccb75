/*
 * Implements a growable, null-terminated string for several character types and encodings. Three
 * pointers describe the buffer: its start, the end of the text and the end of the capacity, with
 * one more character allocated for the terminator. Editing first secures room, then moves
 * elements, then sets the size, which also writes the terminator. Conversions measure their
 * output, make room for it and write straight into the buffer's tail. Sizes are 32-bit, and one
 * that does not fit throws, except in the noexcept paths, which keep the buffer they have.
 */
#include "zud/StringBase.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <functional>

#include "zud/ByteForm.h"
#include "zud/Exception.h"
#include "zud/IConv.h"
#include "zud/Memory.h"
#include "zud/SafeInteger.h"
#include "zud/ScopeExit.h"
#include "zud/String.h"
#include "zud/Utf8.h"

namespace ox::zud {
namespace {

// A null pointer reads as an empty text here and in the overload below, which then ignores the
// length.
template <class Char>
std::basic_string_view<Char> viewOf(const Char* text) {
    return text != nullptr ? text : std::basic_string_view<Char>();
}

template <class Char>
std::basic_string_view<Char> viewOf(const Char* text, size_t length) {
    return {text, text != nullptr ? length : 0};
}

template <class Char>
uint32_t lengthOf(std::basic_string_view<Char> text) {
    return SafeInteger::narrow(text.size());
}

/// The bytes of a buffer for `capacity` characters and their terminator.
template <class Char>
uint32_t bufferSize(uint32_t capacity) {
    // With a 4-byte wchar_t, a capacity of 0x3FFFFFFF needs 2^32 bytes and throws; 0x3FFFFFFE is
    // the largest that passes.
    return SafeInteger::multiply(SafeInteger::add(capacity, 1), sizeof(Char));
}

/// Every copy and move of elements goes through here, where the address sanitizer watches it: it
/// does not see the C library's wide-character copies. The ranges may overlap.
template <class Char>
void moveElements(Char* to, const Char* from, size_t count) {
    // The test matters because memmove must not be given a null pointer, even for no bytes.
    if (count != 0) std::memmove(to, from, count * sizeof(Char));
}

/// A search result of std::basic_string_view; its npos becomes ours.
uint32_t toIndex(size_t index) {
    // Cutting an all-ones size_t to 32 bits leaves all ones.
    return static_cast<uint32_t>(index);
}

// Callers handle Utf8 before they come here; it would otherwise be taken for the locale's charset.
const char* iconvName(Charset charset) {
    return charset == Charset::Ascii ? kAsciiCharset : kLocaleCharset;
}

uint32_t conversionBound(Charset charset, std::string_view text) {
    if (charset == Charset::Utf8) return utf8CountChars(text.begin(), text.end());
    return multiByteToWideSize(text.begin(), text.end(), iconvName(charset));
}

uint32_t conversionBound(Charset charset, std::wstring_view text) {
    if (charset == Charset::Utf8) return wideToUtf8Size(text.begin(), text.end());
    return wideToMultiByteSize(text.begin(), text.end(), iconvName(charset));
}

int compareFolded(char a, char b) {
    // toupper is undefined for negative values other than EOF, and a char above 0x7F may be
    // negative.
    return std::toupper(static_cast<unsigned char>(a)) -
           std::toupper(static_cast<unsigned char>(b));
}

int compareFolded(wchar_t a, wchar_t b) {
    const wint_t upperA = std::towupper(a);
    const wint_t upperB = std::towupper(b);
    // wint_t may be unsigned, so a difference could wrap; only the order is returned.
    return upperA < upperB ? -1 : upperA > upperB;
}

template <Charset kCharset, class Char>
int compareIgnoringCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    if constexpr (kCharset == Charset::Utf8) {
        return compareUtf8(a.begin(), a.end(), b.begin(), b.end());
    } else {
        // Without a folded difference in the common part, the shorter text comes first: "abc"
        // against "ABCD" gives 3 - 4 = -1.
        const size_t common = std::min(a.size(), b.size());
        for (size_t i = 0; i < common; ++i) {
            if (a[i] == b[i]) continue;
            if (const int order = compareFolded(a[i], b[i]); order != 0) return order;
        }
        // Two 32-bit lengths can differ by more than an int holds, hence the 64-bit difference and
        // the clamp.
        const int64_t difference = int64_t{lengthOf(a)} - lengthOf(b);
        return static_cast<int>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
    }
}

}  // namespace

#define STRING_TEMPLATE template <class Char, class OtherChar, class Encoding>
#define STRING StringBase<Char, OtherChar, Encoding>

// Construction

STRING_TEMPLATE
STRING::StringBase(Capacity capacity) {
    // The other constructors delegate to this one, directly or through another. Once it has
    // finished, an exception in their bodies runs the destructor, which frees the buffer.
    adoptBuffer(allocateMemory(bufferSize<Char>(capacity.count)), 0, capacity.count);
}

// An empty text has a buffer too, one character long for the terminator.
STRING_TEMPLATE
STRING::StringBase() : StringBase(Capacity{0}) {}

STRING_TEMPLATE
STRING::StringBase(View text) : StringBase(Capacity{lengthOf(text)}) {
    append(text);
}

STRING_TEMPLATE
STRING::StringBase(const Char* text) : StringBase(viewOf(text)) {}

STRING_TEMPLATE
STRING::StringBase(const Char* text, size_type length) : StringBase(viewOf(text, length)) {}

STRING_TEMPLATE
STRING::StringBase(const Char* first, const Char* last) : StringBase(viewOf(first, last - first)) {}

STRING_TEMPLATE
STRING::StringBase(size_type count, Char c) : StringBase(Capacity{count}) {
    append(count, c);
}

STRING_TEMPLATE
STRING::StringBase(const StringBase& other) : StringBase(other.view()) {}

// Room for both parts is allocated at once, so neither append has to grow the buffer.
STRING_TEMPLATE
STRING::StringBase(const StringBase& head, const StringBase& tail)
    : StringBase(Capacity{SafeInteger::add(head.size(), tail.size())}) {
    append(head).append(tail);
}

STRING_TEMPLATE
STRING::StringBase(const StringBase& head, Char tail) : StringBase(head) {
    append(1, tail);
}

STRING_TEMPLATE
STRING::StringBase(const StringBase& head, const Char* tail) : StringBase(head) {
    append(tail);
}

STRING_TEMPLATE
STRING::StringBase(const StringBase& head, const OtherChar* tail) : StringBase(head) {
    append(tail);
}

// Goes over the text twice, first to measure the result and then to convert it.
STRING_TEMPLATE
STRING::StringBase(Charset charset, OtherView text)
    : StringBase(Capacity{conversionBound(charset, text)}) {
    convertAtEnd(charset, text);
}

STRING_TEMPLATE
STRING::StringBase(OtherView text) : StringBase(kCharset, text) {}

STRING_TEMPLATE
STRING::StringBase(const OtherChar* text) : StringBase(viewOf(text)) {}

STRING_TEMPLATE
STRING::StringBase(const OtherChar* text, size_type length) : StringBase(viewOf(text, length)) {}

STRING_TEMPLATE
STRING::StringBase(const OtherChar* first, const OtherChar* last)
    : StringBase(viewOf(first, last - first)) {}

STRING_TEMPLATE
STRING::~StringBase() {
    freeMemory(begin_);
}

// Storage

STRING_TEMPLATE
void STRING::setSize(size_type newSize) noexcept {
    // `newSize` may be as large as the capacity; the terminator then goes into the extra
    // character.
    end_ = begin_ + newSize;
    *end_ = 0;
}

// Takes over a block that already holds `keptSize` characters and has room for `newCapacity` and a
// terminator. It does not free the old block, which realloc has dealt with.
STRING_TEMPLATE
void STRING::adoptBuffer(void* buffer, size_type keptSize, size_type newCapacity) noexcept {
    begin_ = static_cast<Char*>(buffer);
    capacityEnd_ = begin_ + newCapacity;
    setSize(keptSize);
}

STRING_TEMPLATE
void STRING::reallocate(size_type newCapacity) {
    // Cuts the text if the new capacity is smaller. The size must be read before the pointers
    // change; if the allocation throws, they still describe the old buffer.
    const size_type keptSize = std::min(size(), newCapacity);
    adoptBuffer(reallocateMemory(begin_, bufferSize<Char>(newCapacity)), keptSize, newCapacity);
}

/// `newCapacity` must be at least the size.
STRING_TEMPLATE
bool STRING::tryReallocate(size_type newCapacity) noexcept {
    const size_type keptSize = size();
    // Worked out in 64 bits because SafeInteger would throw, which a noexcept function cannot
    // allow.
    const uint64_t bytes = (uint64_t{newCapacity} + 1) * sizeof(Char);
    if (bytes > UINT32_MAX) return false;
    void* buffer = reallocNoThrow(begin_, static_cast<size_t>(bytes));
    // After a failed realloc the old block is still valid, so the string is left as it was.
    if (buffer != nullptr) adoptBuffer(buffer, keptSize, newCapacity);
    return buffer != nullptr;
}

STRING_TEMPLATE
void STRING::setCapacity(size_type count) {
    // Leaves a buffer alone that is up to twice too large: for a count of 10, a capacity of 20
    // stays and 21 is cut to 10. A count below the size also cuts the text when it reallocates, so
    // callers either empty the string next or ask for more than its size.
    if (capacity() < count || capacity() > uint64_t{count} * 2) reallocate(count);
}

STRING_TEMPLATE
void STRING::reserve(size_type count) {
    // Unlike setCapacity, this does not shrink the buffer.
    if (count > capacity()) setCapacity(count);
}

/// Tries for twice what is needed, and settles for what is needed.
STRING_TEMPLATE
void STRING::grow(size_type needed) {
    // Above INT32_MAX the doubling would wrap. The plain reallocate throws if even the needed size
    // cannot be had.
    if (needed > INT32_MAX || !tryReallocate(needed * 2)) reallocate(needed);
}

/// setCapacity(size()) for a text that has already been cut, when it is too late to fail.
STRING_TEMPLATE
void STRING::trimBuffer() noexcept {
    // A failure is ignored, as the text is also valid in the larger buffer. With a capacity of
    // 100, a size of 50 changes nothing and 49 trims to 49.
    if (capacity() > uint64_t{size()} * 2) tryReallocate(size());
}

STRING_TEMPLATE
void STRING::makeRoomFor(size_type count) {
    // Subtracting avoids a sum that could wrap. With size 5 and capacity 8, 3 more characters fit,
    // while 4 more call grow(9), which tries for 18.
    if (count > capacity() - size()) grow(SafeInteger::add(size(), count));
}

STRING_TEMPLATE
bool STRING::holds(const Char* text) const noexcept {
    // std::less_equal orders pointers into unrelated buffers, for which the built-in comparison
    // gives no dependable answer. The end counts as inside, since the terminator can be there.
    const std::less_equal<const Char*> notAfter;
    return notAfter(begin_, text) && notAfter(text, capacityEnd_);
}

STRING_TEMPLATE
auto STRING::piece(size_type pos, size_type count) const -> View {
    // A position equal to the size is allowed and gives an empty piece. A count that runs past the
    // end is cut to what is left.
    if (pos > size()) throwHere(exception::OutOfRange2("String offset out of range"));
    return view().substr(pos, count);
}

// Assigning and appending

STRING_TEMPLATE
STRING& STRING::operator=(const StringBase& other) {
    if (this != &other) assign(other);
    return *this;
}

STRING_TEMPLATE
STRING& STRING::operator=(const Char* text) {
    assign(text);
    return *this;
}

STRING_TEMPLATE
STRING& STRING::assign(const Char* text, size_type length) {
    if (text == begin_) return *this;
    // Making the capacity fit may move or cut a source in this buffer.
    if (holds(text)) return assign(StringBase(text, length));
    const View source = viewOf(text, length);
    setCapacity(lengthOf(source));
    // The old text goes, but the capacity just set stays, so the append does not reallocate. A
    // null source appends nothing and leaves the string empty.
    setSize(0);
    return append(source);
}

STRING_TEMPLATE
STRING& STRING::assign(const Char* text) {
    return assign(text, lengthOf(viewOf(text)));
}

STRING_TEMPLATE
STRING& STRING::assign(const StringBase& other) {
    return assign(other.c_str(), other.size());
}

STRING_TEMPLATE
STRING& STRING::assign(const OtherChar* text, size_type length) {
    // Converts into a temporary first, so a conversion that throws leaves this string untouched.
    StringBase(text, length).swap(*this);
    return *this;
}

STRING_TEMPLATE
STRING& STRING::append(const Char* text, size_type length) {
    if (text == nullptr) return *this;
    // A source in this buffer is found again at its offset once growth has moved the buffer.
    const ptrdiff_t ownOffset = holds(text) ? text - begin_ : -1;
    makeRoomFor(length);
    // The offset is applied to the new begin_, because `text` may point into a block that growth
    // has released. An offset of -1 marks a source from elsewhere.
    moveElements(end_, ownOffset >= 0 ? begin_ + ownOffset : text, length);
    setSize(size() + length);
    return *this;
}

STRING_TEMPLATE
STRING& STRING::append(View text) {
    return append(text.data(), lengthOf(text));
}

STRING_TEMPLATE
STRING& STRING::append(const Char* text) {
    return append(viewOf(text));
}

STRING_TEMPLATE
STRING& STRING::append(size_type count, Char c) {
    // `c` is passed by value, so it survives growth even if it was read from this string.
    makeRoomFor(count);
    std::fill_n(end_, count, c);
    setSize(size() + count);
    return *this;
}

STRING_TEMPLATE
STRING& STRING::append(const StringBase& other, size_type pos, size_type count) {
    // `other` may be this string: the piece then points into this buffer, and the append it goes
    // to allows for that.
    return append(other.piece(pos, count));
}

STRING_TEMPLATE
STRING& STRING::append(const OtherChar* text, size_type length) {
    return appendConverted(kCharset, viewOf(text, length));
}

STRING_TEMPLATE
STRING& STRING::append(const OtherChar* text) {
    return appendConverted(kCharset, viewOf(text));
}

STRING_TEMPLATE
STRING& STRING::appendConverted(Charset charset, OtherView text) {
    // Measuring comes first, so if it or the allocation throws, the text is unchanged.
    makeRoomFor(conversionBound(charset, text));
    convertAtEnd(charset, text);
    return *this;
}

// The pointer returned here, and by convertToMultiByte, becomes the new end_ in convertAtEnd.
STRING_TEMPLATE
wchar_t* STRING::convertFromMultiByte(Charset charset, std::string_view text, wchar_t* out,
                                      wchar_t* outEnd) {
    if (charset == Charset::Utf8) return Utf8ToWide(text.begin(), text.end(), out, outEnd);
    multiByteToWide(text.begin(), text.end(), iconvName(charset), out, outEnd);
    return outEnd;
}

STRING_TEMPLATE
char* STRING::convertToMultiByte(Charset charset, std::wstring_view text, char* out, char* outEnd) {
    if (charset == Charset::Utf8) return WideToUtf8(text.begin(), text.end(), out, outEnd);
    wideToMultiByte(text.begin(), text.end(), iconvName(charset), out, outEnd);
    return outEnd;
}

/// The room for the conversion's bound must be there.
STRING_TEMPLATE
void STRING::convertAtEnd(Charset charset, OtherView text) {
    if (text.empty()) return;
    // The converter writes over the old terminator. If it throws, end_ has not moved, and this
    // puts the terminator back there, which restores the old text.
    const ScopeExit terminate([this] { *end_ = 0; });
    // The direction is chosen at compile time, since OtherView has the right character type for
    // just one of the branches.
    if constexpr (kWide) {
        end_ = convertFromMultiByte(charset, text, end_, capacityEnd_);
    } else {
        end_ = convertToMultiByte(charset, text, end_, capacityEnd_);
    }
}

// Editing

STRING_TEMPLATE
STRING& STRING::erase(size_type pos, size_type count, int shrink) {
    // The piece checks the position and limits the count, so npos means up to the end. Erasing 2
    // at 1 from "abcdef" moves the 3 characters "def" down to 1 and leaves "adef".
    const size_type cut = lengthOf(piece(pos, count));
    moveElements(begin_ + pos, begin_ + pos + cut, size() - pos - cut);
    setSize(size() - cut);
    // Trimming may move the buffer, which invalidates pointers into the text.
    if (shrink == 1) trimBuffer();
    return *this;
}

STRING_TEMPLATE
auto STRING::erase(iterator first, iterator last, int shrink) -> iterator {
    // Kept as an index because trimming may move the buffer; the result is formed from the new
    // begin_.
    const auto pos = static_cast<size_type>(first - begin_);
    erase(pos, static_cast<size_type>(last - first), shrink);
    return begin_ + pos;
}

STRING_TEMPLATE
void STRING::resize(size_type newSize, Char fill, int shrink) {
    if (newSize > size()) {
        append(newSize - size(), fill);
    } else if (newSize < size()) {
        erase(newSize, npos, shrink);
    }
}

STRING_TEMPLATE
STRING& STRING::replace(size_type pos, size_type count, const StringBase& other, size_type otherPos,
                        size_type otherCount) {
    // Moving the tail would overwrite a source in this same buffer, so a copy is used.
    if (&other == this) return replace(pos, count, StringBase(other), otherPos, otherCount);

    const size_type cut = lengthOf(piece(pos, count));
    const View source = other.piece(otherPos, otherCount);
    const size_type put = lengthOf(source);
    // The sum is taken in 64 bits so that it cannot wrap, and npos is excluded because it stands
    // for "to the end" as a count.
    if (uint64_t{size() - cut} + put >= npos) {
        throwHere(exception::BoundExceeded2("Resulting string too large"));
    }

    const size_type newSize = size() - cut + put;
    // When the text gets longer, newSize is above the present size, so setCapacity cannot cut it
    // here.
    if (put > cut) setCapacity(newSize);
    // The tail must move before the new piece is written over it. Replacing 2 at 1 in "abcdef"
    // with "XYZ" moves "def" from 3 to 4, then fills 1 to 3, giving "aXYZdef". size() is still the
    // old size here.
    moveElements(begin_ + pos + put, begin_ + pos + cut, size() - pos - cut);
    moveElements(begin_ + pos, source.data(), put);
    setSize(newSize);
    // Runs after setSize because trimBuffer goes by the current size.
    if (put < cut) trimBuffer();
    return *this;
}

// Pieces

STRING_TEMPLATE
STRING STRING::substr(size_type pos, size_type count) const {
    // The sum itself is not used; the call is there to throw when position and count together
    // exceed 32 bits. substring leaves this test out.
    if (count != npos) SafeInteger::add(pos, count);
    return substring(pos, count);
}

STRING_TEMPLATE
STRING STRING::substring(size_type pos, size_type count) const {
    return StringBase(piece(pos, count));
}

STRING_TEMPLATE
auto STRING::copy(Char* destination, size_type count, size_type pos) const -> size_type {
    const View source = piece(pos, count);
    // No terminator is written; the caller gets the number of characters copied.
    moveElements(destination, source.data(), source.size());
    return lengthOf(source);
}

// Searching

STRING_TEMPLATE
auto STRING::find(const StringBase& text, size_type pos) const noexcept -> size_type {
    // At or past the end the answer is npos even for an empty text, where std::basic_string_view
    // would find one at the end: looking for "" in "" gives npos, not 0.
    return pos < size() ? toIndex(view().find(text.view(), pos)) : npos;
}

STRING_TEMPLATE
auto STRING::find(Char c, size_type pos) const noexcept -> size_type {
    return toIndex(view().find(c, pos));
}

STRING_TEMPLATE
auto STRING::rfind(const StringBase& text, size_type pos) const noexcept -> size_type {
    // The 32-bit npos is not the view's own on a 64-bit machine, but it still lies past the text,
    // so the search starts at the end.
    return toIndex(view().rfind(text.view(), pos));
}

STRING_TEMPLATE
auto STRING::rfind(Char c, size_type pos) const noexcept -> size_type {
    return toIndex(view().rfind(c, pos));
}

STRING_TEMPLATE
auto STRING::find_first_not_of(const StringBase& set, size_type pos) const noexcept -> size_type {
    return toIndex(view().find_first_not_of(set.view(), pos));
}

STRING_TEMPLATE
auto STRING::find_first_not_of(Char c, size_type pos) const noexcept -> size_type {
    return toIndex(view().find_first_not_of(c, pos));
}

STRING_TEMPLATE
auto STRING::find_last_of(const StringBase& set, size_type pos) const noexcept -> size_type {
    return toIndex(view().find_last_of(set.view(), pos));
}

STRING_TEMPLATE
auto STRING::find_last_of(Char c, size_type pos) const noexcept -> size_type {
    return rfind(c, pos);
}

STRING_TEMPLATE
auto STRING::find_last_not_of(const StringBase& set, size_type pos) const noexcept -> size_type {
    return toIndex(view().find_last_not_of(set.view(), pos));
}

STRING_TEMPLATE
auto STRING::find_last_not_of(Char c, size_type pos) const noexcept -> size_type {
    return toIndex(view().find_last_not_of(c, pos));
}

// Comparing

STRING_TEMPLATE
int STRING::compare(const StringBase& other) const {
    return compareIgnoringCase<kCharset>(view(), other.view());
}

STRING_TEMPLATE
int STRING::compare(const Char* text) const {
    // Both sides end at their first null character, so a text with a null inside is compared only
    // up to it, unlike in the overload above.
    return compareIgnoringCase<kCharset>(viewOf(c_str()), viewOf(text));
}

STRING_TEMPLATE
int STRING::compare(size_type pos, size_type count, const Char* text, size_type length) const {
    // A length of npos means that `text` is null-terminated.
    return compareIgnoringCase<kCharset>(piece(pos, count),
                                         length == npos ? viewOf(text) : viewOf(text, length));
}

STRING_TEMPLATE
int STRING::compareExact(const StringBase& other) const noexcept {
    // Case counts here, and the whole text is compared, nulls included.
    return view().compare(other.view());
}

STRING_TEMPLATE
int STRING::compareExact(const Char* text) const noexcept {
    // As in compare(const Char*), this string is read only up to its first null.
    return viewOf(c_str()).compare(viewOf(text));
}

// Byte forms

STRING_TEMPLATE
auto STRING::serializedSize() const -> size_type {
    if constexpr (kWide) {
        return wideToUtf8SizeWithPrefix(begin_, end_);
    } else {
        // Outside UTF-8 the terminator is part of the form: "abc" takes 4 bytes after the count,
        // and 3 as a UTF8String.
        return SafeInteger::add(size(), byteform::kCountSize + (kCharset == Charset::Utf8 ? 0 : 1));
    }
}

STRING_TEMPLATE
void STRING::serialize(uint8_t*& cursor, const uint8_t* end) const {
    if constexpr (kWide) {
        const uint32_t byteCount = wideToUtf8Size(begin_, end_);
        // Checked for count and text together, so that a count is not written without its text.
        byteform::requireRoom(cursor, end, uint64_t{byteform::kCountSize} + byteCount);
        byteform::write(cursor, end, byteCount);
        auto* out = reinterpret_cast<char*>(cursor);
        WideToUtf8(begin_, end_, out, out + byteCount);
        cursor += byteCount;
    } else {
        // The size without the count covers the terminator where the form has one; it is copied
        // from the buffer, where it follows the text.
        byteform::writeCounted(cursor, end, begin_, serializedSize() - byteform::kCountSize);
    }
}

STRING_TEMPLATE
void STRING::deserialize(const uint8_t*& cursor, const uint8_t* end) {
    std::string_view bytes = byteform::readCounted(cursor, end);
    if constexpr (kWide) {
        // Any old text may be cut here, as the next line discards it; the conversion then starts
        // at begin_.
        setCapacity(conversionBound(Charset::Utf8, bytes));
        setSize(0);
        convertAtEnd(Charset::Utf8, bytes);
    } else {
        if (kCharset != Charset::Utf8) {
            // Even an empty text must bring its terminator, so a count of 0 throws here.
            if (!bytes.ends_with('\0')) throwHere(exception::DeserializationError());
            bytes.remove_suffix(1);
        }
        assign(bytes.data(), lengthOf(bytes));
    }
}

#undef STRING
#undef STRING_TEMPLATE

// The member definitions are in this source file and String.h declares these instantiations
// extern. A new combination of parameters needs a line in both places.
template class StringBase<wchar_t, char, wchar_t>;
template class StringBase<char, wchar_t, wchar_t>;
template class StringBase<char, wchar_t, Utf8Encoding>;
template class StringBase<char, wchar_t, AsciiEncoding>;

}  // namespace ox::zud
