#pragma once

#include <concepts>
#include <cstdint>
#include <exception>

#include "zud/Layout.h"
#include "zud/String.h"

namespace ox::zud::exception {

/// The root of the foundation library's exceptions. Exhausted memory is std::bad_alloc instead.
class Exception : public std::exception {
public:
    Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    const char* what() const noexcept override;

    /// The code that stands for this failure in a StatusChain.
    virtual int32_t errorCode() const noexcept;

    /// The throw site; 0 and null when it was not recorded.
    int32_t line() const noexcept { return line_; }
    const char* file() const noexcept { return file_; }
    void setLine(int32_t line) noexcept { line_ = line; }
    void setFile(const char* file) noexcept { file_ = file; }

private:
    static constexpr void pinLayout() {
        static_assert(sizeof(Exception) == 3 * kWord);
        ZUD_ASSERT_OFFSET(Exception, line_, kWord);
        ZUD_ASSERT_OFFSET(Exception, file_, 2 * kWord);
    }

    int32_t line_ = 0;
    const char* file_ = nullptr;
};

/// Throws `error` with the caller's line and file in it: `throwHere(InvalidArgument());`
template <std::derived_from<Exception> Error>
[[noreturn]] void throwHere(Error error, int32_t line = __builtin_LINE(),
                            const char* file = __builtin_FILE()) {
    error.setLine(line);
    error.setFile(file);
    throw error;
}

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are class names

#define ZUD_EXCEPTION(Name, code, text)                                                    \
    class Name : public Exception {                                                        \
    public:                                                                                \
        const char* what() const noexcept override { return text; }                        \
        int32_t errorCode() const noexcept override { return static_cast<int32_t>(code); } \
    };                                                                                     \
    static_assert(sizeof(Name) == sizeof(Exception))

#define ZUD_EXCEPTION_WITH_DETAIL(Name, Base, code, prefix)                                \
    class Name : public Base {                                                             \
    public:                                                                                \
        explicit Name(const ANSIString& detail) : message_(prefix, detail) {}              \
        const char* what() const noexcept override { return message_.c_str(); }            \
        int32_t errorCode() const noexcept override { return static_cast<int32_t>(code); } \
                                                                                           \
    private:                                                                               \
        ANSIString message_;                                                               \
    };                                                                                     \
    static_assert(sizeof(Name) == sizeof(Exception) + sizeof(ANSIString))

// NOLINTEND(bugprone-macro-parentheses)

ZUD_EXCEPTION(OutOfRange, 0x8ABC7007, "Out of range");
ZUD_EXCEPTION(BoundExceeded, 0x8ABC7007, "A request was made that would exceed the bounds");
ZUD_EXCEPTION(ObjectAlreadyExists, 0x8ABC7009, "Object already exists");
ZUD_EXCEPTION(NonexistentException, 0x8ABC700A, "The object does not exist");
ZUD_EXCEPTION(InvalidOperation, 0x8ABC700E, "Invalid operation");
ZUD_EXCEPTION(InvalidArgument, 0x8ABC700F, "Invalid argument(s)");
ZUD_EXCEPTION(FileWriteFailed, 0x8ABC7011, "Write file operation failed");
ZUD_EXCEPTION(FileReadFailed, 0x8ABC7012, "Read file operation failed");
ZUD_EXCEPTION(DeserializationError, 0x8ABC7014, "Failed to deserialize");
ZUD_EXCEPTION(BufferOverflow, 0x8ABC7017, "Buffer overflowed");
ZUD_EXCEPTION(FileAlreadyExists, 0x8ABC701B, "File already exists");
ZUD_EXCEPTION(InvalidLocale, 0x8ABC7024, "Invalid locale");
ZUD_EXCEPTION(InvalidSequence, 0x8ABC7030, "Invalid UTF8 encoding sequence");
ZUD_EXCEPTION(BadGuidString, 0x8ABC7032, "Badly formatted Guid string.");
ZUD_EXCEPTION(UnableToConvert, 0x8ABC7034, "Unable to convert.");
ZUD_EXCEPTION(NotImplemented, 0x80004001, "Not implemented");

ZUD_EXCEPTION_WITH_DETAIL(OutOfRange2, OutOfRange, OutOfRange::errorCode(), "Out of range: ");
ZUD_EXCEPTION_WITH_DETAIL(BoundExceeded2, BoundExceeded, BoundExceeded::errorCode(),
                          "A request was made that would exceed the bounds: ");
ZUD_EXCEPTION_WITH_DETAIL(InvalidArgument2, InvalidArgument, InvalidArgument::errorCode(),
                          "Invalid argument(s): ");
ZUD_EXCEPTION_WITH_DETAIL(AccessDenied, Exception, 0x8ABC7019, "Access denied: ");

#undef ZUD_EXCEPTION
#undef ZUD_EXCEPTION_WITH_DETAIL

}  // namespace ox::zud::exception
