#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zud/Layout.h"

namespace ox::zud {

struct Utf8Encoding;
struct AsciiEncoding;

/// How the narrow side of a conversion is encoded.
enum class Charset { Locale, Ascii, Utf8 };

/// The string template; String.h names its four flavours.
///
/// A string owns its buffer alone, and the element at end() is always 0. Sizes and positions are 32
/// bits wide. A null text pointer stands for the empty text. An operation that fails leaves the
/// text as it was: it throws OutOfRange for a size beyond 32 bits, OutOfRange2 for a position past
/// the end, or std::bad_alloc.
///
/// Comparisons ignore letter case, operator== included; searches and compareExact do not.
///
/// Whatever takes `OtherChar` text converts it. Through the locale or US-ASCII a unit that does not
/// convert becomes '?'; bad UTF-8 throws InvalidSequence.
///
/// `Encoding` selects the character set of a narrow flavour; wchar_t stands for the locale's. The
/// template's parameters are part of exported names, and its three fields are shared between copies
/// of this library. There is no move, since even an empty string owns a buffer: use swap.
template <class Char, class OtherChar, class Encoding>
class StringBase {
    template <class OtherEncoding>
    using OtherString = StringBase<OtherChar, Char, OtherEncoding>;

public:
    using value_type = Char;
    using size_type = uint32_t;
    using iterator = Char*;
    using const_iterator = const Char*;
    using View = std::basic_string_view<Char>;
    using OtherView = std::basic_string_view<OtherChar>;

    /// As a count, "to the end"; as a result, "not found".
    static constexpr size_type npos = 0xFFFFFFFF;

    // These allocate exactly what the text needs.
    StringBase();
    StringBase(const Char* text);
    StringBase(const Char* text, size_type length);
    StringBase(const Char* first, const Char* last);
    explicit StringBase(View text);
    StringBase(size_type count, Char c);
    StringBase(const StringBase& other);
    StringBase(const StringBase& head, const StringBase& tail);

    // These copy the head and then append the tail.
    StringBase(const StringBase& head, Char tail);
    StringBase(const StringBase& head, const Char* tail);
    StringBase(const StringBase& head, const OtherChar* tail);
    template <class OtherEncoding>
    StringBase(const StringBase& head, const OtherString<OtherEncoding>& tail) : StringBase(head) {
        append(tail);
    }

    // These convert, into a buffer of the conversion's upper bound.
    explicit StringBase(const OtherChar* text);
    StringBase(const OtherChar* text, size_type length);
    StringBase(const OtherChar* first, const OtherChar* last);
    explicit StringBase(OtherView text);
    template <class OtherEncoding>
    explicit StringBase(const OtherString<OtherEncoding>& other)
        : StringBase(charsetWith<OtherEncoding>(), other.view()) {}

    ~StringBase();

    StringBase& operator=(const StringBase& other);
    StringBase& operator=(const Char* text);

    const Char* c_str() const noexcept { return begin_; }
    View view() const noexcept { return {begin_, size()}; }
    size_type size() const noexcept { return static_cast<size_type>(end_ - begin_); }
    size_type length() const noexcept { return size(); }
    size_type capacity() const noexcept { return static_cast<size_type>(capacityEnd_ - begin_); }
    bool empty() const noexcept { return begin_ == end_; }
    iterator begin() noexcept { return begin_; }
    iterator end() noexcept { return end_; }
    const_iterator begin() const noexcept { return begin_; }
    const_iterator end() const noexcept { return end_; }
    Char& operator[](size_type index) noexcept { return begin_[index]; }
    const Char& operator[](size_type index) const noexcept { return begin_[index]; }

    void swap(StringBase& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(end_, other.end_);
        std::swap(capacityEnd_, other.capacityEnd_);
    }

    /// Makes room for `count` characters. Never shrinks.
    void reserve(size_type count);

    /// Keeps a capacity between `count` and twice that, and otherwise makes it exactly `count`,
    /// cutting a text that is longer.
    void setCapacity(size_type count);

    // A source may lie in this string's own buffer, and is then read as if it had been copied
    // first. Assigning from this string's first character changes nothing.
    StringBase& assign(const Char* text, size_type length);
    StringBase& assign(const Char* text);
    StringBase& assign(const StringBase& other);
    StringBase& assign(const OtherChar* text, size_type length);

    // Appending doubles the needed length when it has to grow the buffer.
    StringBase& append(const Char* text, size_type length);
    StringBase& append(const Char* text);
    StringBase& append(View text);
    StringBase& append(size_type count, Char c);
    StringBase& append(const StringBase& other, size_type pos = 0, size_type count = npos);
    StringBase& append(const OtherChar* text, size_type length);
    StringBase& append(const OtherChar* text);
    template <class OtherEncoding>
    StringBase& append(const OtherString<OtherEncoding>& other, size_type pos = 0,
                       size_type count = npos) {
        return appendConverted(charsetWith<OtherEncoding>(), other.piece(pos, count));
    }
    StringBase& operator+=(const StringBase& other) { return append(other); }
    StringBase& operator+=(const Char* text) { return append(text); }
    StringBase& operator+=(Char c) { return append(1, c); }

    // A `shrink` of 1 lets the buffer shrink as setCapacity does; any other value keeps it.
    StringBase& erase(size_type pos, size_type count, int shrink = 1);
    iterator erase(iterator first, iterator last, int shrink = 1);
    void resize(size_type newSize, Char fill, int shrink = 1);

    /// Puts a piece of `other`, which may be this string, in place of a piece of this one. Throws
    /// BoundExceeded2 when the result would be too long.
    StringBase& replace(size_type pos, size_type count, const StringBase& other,
                        size_type otherPos = 0, size_type otherCount = npos);

    /// Unlike substring, throws OutOfRange when pos + count overflows and count is not npos.
    StringBase substr(size_type pos, size_type count = npos) const;
    StringBase substring(size_type pos, size_type count = npos) const;

    /// Copies without a terminator; returns the number of elements.
    size_type copy(Char* destination, size_type count, size_type pos = 0) const;

    /// Nothing is found at or past the end, not even the empty text.
    size_type find(const StringBase& text, size_type pos = 0) const noexcept;
    size_type find(Char c, size_type pos = 0) const noexcept;
    size_type rfind(const StringBase& text, size_type pos = npos) const noexcept;
    size_type rfind(Char c, size_type pos = npos) const noexcept;
    size_type find_first_not_of(const StringBase& set, size_type pos = 0) const noexcept;
    size_type find_first_not_of(Char c, size_type pos = 0) const noexcept;
    size_type find_last_of(const StringBase& set, size_type pos = npos) const noexcept;
    size_type find_last_of(Char c, size_type pos = npos) const noexcept;
    size_type find_last_not_of(const StringBase& set, size_type pos = npos) const noexcept;
    size_type find_last_not_of(Char c, size_type pos = npos) const noexcept;
    bool containsNul() const noexcept { return find(Char{}) != npos; }

    /// Negative, 0 or positive, after folding both sides to upper case. A prefix sorts first.
    int compare(const StringBase& other) const;
    /// Looks no further than the first 0 of either side.
    int compare(const Char* text) const;
    int compare(size_type pos, size_type count, const Char* text, size_type length = npos) const;
    int compareExact(const StringBase& other) const noexcept;
    int compareExact(const Char* text) const noexcept;

    friend bool operator==(const StringBase& a, const StringBase& b) { return a.compare(b) == 0; }
    friend bool operator==(const StringBase& a, const Char* b) { return a.compare(b) == 0; }
    friend bool operator<(const StringBase& a, const StringBase& b) { return a.compare(b) < 0; }
    friend bool operator<(const StringBase& a, const Char* b) { return a.compare(b) < 0; }
    friend bool operator<(const Char* a, const StringBase& b) { return b.compare(a) > 0; }
    friend bool operator>(const StringBase& a, const StringBase& b) { return a.compare(b) > 0; }
    friend bool operator>(const StringBase& a, const Char* b) { return a.compare(b) > 0; }
    friend bool operator>(const Char* a, const StringBase& b) { return b.compare(a) < 0; }
    friend StringBase operator+(const StringBase& a, const StringBase& b) { return {a, b}; }

    // The byte form (see ByteForm.h) is a 32-bit count and that many bytes: the UTF-8 encoding for
    // String and UTF8String, the text with its terminator for the other two.
    size_type serializedSize() const;
    void serialize(uint8_t*& cursor, const uint8_t* end) const;
    void deserialize(const uint8_t*& cursor, const uint8_t* end);
    void serializeUtf8(uint8_t*& cursor, const uint8_t* end) const requires(sizeof(Char) > 1) {
        serialize(cursor, end);
    }
    void deserializeUtf8(const uint8_t*& cursor, const uint8_t* end) requires(sizeof(Char) > 1) {
        deserialize(cursor, end);
    }

private:
    template <class, class, class>
    friend class StringBase;

    static constexpr bool kWide = sizeof(Char) > 1;

    /// The character set of the narrow one of this flavour and another.
    template <class OtherEncoding>
    static constexpr Charset charsetWith() {
        using Narrow = std::conditional_t<kWide, OtherEncoding, Encoding>;
        if (std::is_same_v<Narrow, Utf8Encoding>) return Charset::Utf8;
        return std::is_same_v<Narrow, AsciiEncoding> ? Charset::Ascii : Charset::Locale;
    }
    static constexpr Charset kCharset = charsetWith<wchar_t>();

    // The cores of every conversion between the widths: they convert into [out, outEnd), which
    // must hold the conversion's bound, and return the end of what they wrote.
    static wchar_t* convertFromMultiByte(Charset charset, std::string_view text, wchar_t* out,
                                         wchar_t* outEnd);
    static char* convertToMultiByte(Charset charset, std::wstring_view text, char* out,
                                    char* outEnd);

    /// An empty string with room for exactly this many characters.
    struct Capacity {
        size_type count;
    };
    explicit StringBase(Capacity capacity);
    StringBase(Charset charset, OtherView text);

    StringBase& appendConverted(Charset charset, OtherView text);
    void convertAtEnd(Charset charset, OtherView text);
    void setSize(size_type newSize) noexcept;
    void adoptBuffer(void* buffer, size_type keptSize, size_type newCapacity) noexcept;
    void reallocate(size_type newCapacity);
    bool tryReallocate(size_type newCapacity) noexcept;
    void grow(size_type needed);
    void trimBuffer() noexcept;
    void makeRoomFor(size_type count);
    /// Whether `text` points into this string's buffer, its terminator included.
    bool holds(const Char* text) const noexcept;
    View piece(size_type pos, size_type count) const;

    static constexpr void pinLayout() {
        static_assert(sizeof(StringBase) == 3 * kWord && sizeof(wchar_t) == 4);
        ZUD_ASSERT_OFFSET(StringBase, begin_, 0);
        ZUD_ASSERT_OFFSET(StringBase, end_, kWord);
        ZUD_ASSERT_OFFSET(StringBase, capacityEnd_, 2 * kWord);
    }

    Char* begin_;
    Char* end_;
    Char* capacityEnd_;  // the buffer holds one more element, for the terminator
};

}  // namespace ox::zud
