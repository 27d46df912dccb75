#pragma once

#include <cstdint>

#include "service_model/Foundation.h"
#include "zud/Layout.h"
#include "zud/Memory.h"
#include "zud/Noncopyable.h"

// Services reach these two classes only through the accessor functions of RequestAPI.h.

/// One form field: a key and a MIME type as bytes, and a binary value. The constructors throw
/// std::bad_alloc when there is no room for the value.
class WSRUNTIME_API KeyValuePairWithMimeType {
public:
    // In these three an empty MIME type becomes "text/plain".
    KeyValuePairWithMimeType(const char* key, uint32_t keyLength, const void* data, uint32_t size,
                             const char* mimeType, uint32_t mimeLength);
    KeyValuePairWithMimeType(const char* key, const void* data, uint32_t size,
                             const char* mimeType);
    KeyValuePairWithMimeType(const ws::ANSIString& key, const void* data, uint32_t size,
                             const ws::ANSIString& mimeType);

    /// For a field that arrives in pieces: empty texts and a value of `size` zeros.
    explicit KeyValuePairWithMimeType(uint32_t size);

    /// The copy has the same successor.
    KeyValuePairWithMimeType(const KeyValuePairWithMimeType& other);
    KeyValuePairWithMimeType& operator=(const KeyValuePairWithMimeType&) = delete;

    virtual ~KeyValuePairWithMimeType();

    /// A copy that the caller owns; null, with errno ENOMEM, when there is no room for one.
    virtual KeyValuePairWithMimeType* Clone(ws::StatusChain& status);

    void appendKey(const char* bytes, uint32_t length);
    void appendMimeType(const char* bytes, uint32_t length);
    void setNext(KeyValuePairWithMimeType* node);

    const ws::ANSIString& key() const noexcept { return key_; }
    const ws::ANSIString& mimeType() const noexcept { return mimeType_; }
    uint32_t size() const noexcept { return size_; }
    /// size() bytes and a NUL.
    char* data() noexcept { return data_.get(); }
    KeyValuePairWithMimeType* next() const noexcept { return next_; }

private:
    static constexpr void pinLayout() {
        using ox::zud::kWord;
        static_assert(sizeof(KeyValuePairWithMimeType) == 10 * kWord);
        ZUD_ASSERT_OFFSET(KeyValuePairWithMimeType, key_, kWord);
        ZUD_ASSERT_OFFSET(KeyValuePairWithMimeType, mimeType_, 4 * kWord);
        ZUD_ASSERT_OFFSET(KeyValuePairWithMimeType, size_, 7 * kWord);
        ZUD_ASSERT_OFFSET(KeyValuePairWithMimeType, data_, 8 * kWord);
        ZUD_ASSERT_OFFSET(KeyValuePairWithMimeType, next_, 9 * kWord);
    }

    ws::ANSIString key_;
    ws::ANSIString mimeType_;
    uint32_t size_;
    ox::zud::MemoryPtr<char> data_;
    KeyValuePairWithMimeType* next_ = nullptr;
};

/// The form fields of a request in the order the web server gave them. It owns its entries and
/// belongs to one thread.
class KeyValuePairWithMimeList : private ox::zud::Noncopyable {
public:
    KeyValuePairWithMimeList();
    ~KeyValuePairWithMimeList();

    KeyValuePairWithMimeType* GetFirst();
    /// Null after the last entry, and for null.
    KeyValuePairWithMimeType* GetNext(KeyValuePairWithMimeType* node);
    KeyValuePairWithMimeType* GetLast();

    /// All three append an entry, or report codes::kOutOfMemory.
    void insert(uint32_t size, ws::StatusChain& status);
    void insert(const char* key, uint32_t keyLength, const void* data, uint32_t size,
                const char* mimeType, uint32_t mimeLength, ws::StatusChain& status);
    void insert(const char* key, const char* data, ws::StatusChain& status);
    /// Takes the node over.
    void append(KeyValuePairWithMimeType* node);

    /// Deletes all entries. The list can be filled again.
    void FreeKeyValuePairList();

private:
    template <class... Arguments>
    void emplace(ws::StatusChain& status, const Arguments&... arguments);

    KeyValuePairWithMimeType* first_ = nullptr;
    KeyValuePairWithMimeType* last_ = nullptr;
};
