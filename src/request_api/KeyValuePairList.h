#pragma once

#include <cstdint>

#include "service_model/Foundation.h"
#include "zud/Layout.h"
#include "zud/Noncopyable.h"

/// A node of a KeyValuePairList. Services read the fields; only the runtime makes and changes it.
struct KeyValuePair {
    // What takes bytes converts them from the character set of the current locale.
    KeyValuePair(const char* keyBytes, uint32_t keyLength, const char* valueBytes,
                 uint32_t valueLength);
    KeyValuePair(const char* keyText, const char* valueText);
    ~KeyValuePair();

    void appendValue(const char* bytes, uint32_t length);
    void setNext(KeyValuePair* node);

    ws::String key;
    ws::String value;
    KeyValuePair* next = nullptr;
};

ZUD_ASSERT_OFFSET(KeyValuePair, key, 0);
ZUD_ASSERT_OFFSET(KeyValuePair, value, 3 * ox::zud::kWord);
ZUD_ASSERT_OFFSET(KeyValuePair, next, 6 * ox::zud::kWord);

/// Variables or form fields in the order the web server gave them. A service makes the list, and
/// the request functions append to it. It owns its pairs and belongs to one thread.
///
///     KeyValuePairList fields;
///     ReadAllFormData_C_REST_OX_ROZU_(requestId, &fields);
///     for (auto* pair = fields.GetFirst(); pair != nullptr; pair = fields.GetNext(pair)) ...
class KeyValuePairList : private ox::zud::Noncopyable {
public:
    WSRUNTIME_API KeyValuePairList();
    WSRUNTIME_API ~KeyValuePairList();

    WSRUNTIME_API KeyValuePair* GetFirst();
    /// Null after the last pair, and for null.
    WSRUNTIME_API KeyValuePair* GetNext(KeyValuePair* node);

    /// Deletes all pairs. The list can be filled again.
    WSRUNTIME_API void FreeKeyValuePairList();

    // For the runtime only.

    /// Both append a pair, or report codes::kOutOfMemory.
    void insert(const char* key, uint32_t keyLength, const char* value, uint32_t valueLength,
                ws::StatusChain& status);
    void insert(const char* key, const char* value, ws::StatusChain& status);
    /// Takes the node over.
    void append(KeyValuePair* node);
    KeyValuePair* GetLast();

private:
    static constexpr void pinLayout() {
        static_assert(sizeof(KeyValuePairList) == 2 * ox::zud::kWord);
        ZUD_ASSERT_OFFSET(KeyValuePairList, first_, 0);
        ZUD_ASSERT_OFFSET(KeyValuePairList, last_, ox::zud::kWord);
    }

    KeyValuePair* first_ = nullptr;
    KeyValuePair* last_ = nullptr;
};
