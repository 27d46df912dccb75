#pragma once

#include <cstdint>

#include "zud/Layout.h"
#include "zud/String.h"
#include "zud/Vector.h"

namespace ox::zud {

/// A status code with an optional message: 0 is success, a negative code an error, a positive one a
/// warning. Copies are deep.
class StatusItem {
public:
    /// The code of a status that nothing has set yet. It is negative, so it counts as an error.
    static constexpr int32_t kUnset = static_cast<int32_t>(0x80004005);

    StatusItem() = default;
    StatusItem(const StatusItem& other) { assignItem(other); }
    StatusItem& operator=(const StatusItem& other) {
        if (this != &other) assignItem(other);
        return *this;
    }
    ~StatusItem() { clearMessage(); }

    int32_t code() const noexcept { return code_; }
    /// Null when there is none.
    const String* message() const noexcept { return message_; }

    bool isError() const noexcept { return code_ < 0; }
    bool isNotError() const noexcept { return !isError(); }
    /// True for a warning, and for an error other than kUnset.
    bool isSet() const noexcept { return code_ != 0 && code_ != kUnset; }

    /// Drops the message, which belonged to the old code.
    void setCode(int32_t code) noexcept { assignCode(code); }

    /// Attaches a copy of the text; null gives an empty message.
    void setMessage(const String* text);
    void clearMessage() noexcept;

    /// Takes over the code and the message, or the lack of one.
    void assignItem(const StatusItem& other);

    // The byte form (see ByteForm.h) is the code and the message's form, empty for none. A write
    // that lacks room writes nothing.
    uint32_t itemSerializedSize() const;
    void serializeItem(uint8_t*& cursor, const uint8_t* end) const;
    void deserializeItem(const uint8_t*& cursor, const uint8_t* end);

private:
    void assignCode(int32_t code) noexcept {
        code_ = code;
        if (message_ != nullptr) clearMessage();
    }

    static constexpr void pinLayout() {
        static_assert(sizeof(StatusItem) == 2 * kWord);
        ZUD_ASSERT_OFFSET(StatusItem, code_, 0);
        ZUD_ASSERT_OFFSET(StatusItem, message_, kWord);
    }

    int32_t code_ = kUnset;
    String* message_ = nullptr;  // owned
};

/// The outcome of an operation: a StatusItem and, optionally, the items that came before it.
///
/// An operation takes one by reference as its last argument and does nothing when it already holds
/// an error, so a run of calls needs only one test at its end. A new status is unset, which is an
/// error: clear() it first, or make it with cleared(). It allocates nothing until a message or a
/// chain is attached, and belongs to one thread.
class StatusChain : public StatusItem {
public:
    StatusChain() = default;
    StatusChain(const StatusChain& other) : StatusChain() { copyFrom(other); }
    StatusChain& operator=(const StatusChain& other) {
        if (this != &other) copyFrom(other);
        return *this;
    }
    ~StatusChain() { clearChain(); }

    /// A status that holds success.
    static StatusChain cleared() noexcept { return StatusChain(0); }

    /// The earlier items, oldest first; null when there are none.
    const Vector<StatusItem>* chain() const noexcept { return chain_; }

    /// Back to plain success.
    void clear() noexcept {
        clearChain();
        setCode(0);
    }

    void ensureChain();
    void clearChain() noexcept;

    /// Appends the present code and message to the chain.
    void pushToChain();

    void copyFrom(const StatusChain& other);

    /// Becomes `other` when that has a different code and is at least as grave. An unset status
    /// takes any other.
    void merge(const StatusChain& other);

    // The byte form is this item's and then the chain's, empty for none. A write that lacks room
    // writes nothing; a read that fails keeps the item if it got that far.
    uint32_t serializedSize() const;
    void serialize(uint8_t*& cursor, const uint8_t* end) const;
    void deserialize(const uint8_t*& cursor, const uint8_t* end);

private:
    explicit StatusChain(int32_t code) noexcept { setCode(code); }

    static constexpr void pinLayout() {
        static_assert(sizeof(StatusChain) == 3 * kWord);
        ZUD_ASSERT_OFFSET(StatusChain, chain_, 2 * kWord);
    }

    Vector<StatusItem>* chain_ = nullptr;  // owned
};

/// Back to the unset state.
void resetStatus(StatusChain& status) noexcept;

/// The graver of two codes; of two errors or two warnings, the first.
int32_t mergeStatusCodes(int32_t first, int32_t second) noexcept;

template <>
struct byteform::Element<StatusItem> {
    static uint32_t size(const StatusItem& item) { return item.itemSerializedSize(); }
    static void serialize(const StatusItem& item, uint8_t*& cursor, const uint8_t* end) {
        item.serializeItem(cursor, end);
    }
    static void deserialize(StatusItem& item, const uint8_t*& cursor, const uint8_t* end) {
        item.deserializeItem(cursor, end);
    }
};

}  // namespace ox::zud
