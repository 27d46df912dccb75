#pragma once

#include <cstddef>
#include <cstdint>

#include "service_model/Foundation.h"
#include "zud/Layout.h"
#include "zud/Noncopyable.h"

/// One uploaded file. What its three texts hold is the web server's choice. Services read the
/// fields; only the runtime makes and changes it.
struct UploadedFileEntry {
    explicit UploadedFileEntry(uint32_t fileSize);
    UploadedFileEntry(const ws::String& text1, const ws::String& text2, const ws::String& text3,
                      uint32_t fileSize);
    ~UploadedFileEntry();

    void appendField1(const wchar_t* text, size_t count);
    void appendField2(const wchar_t* text, size_t count);
    void appendField3(const wchar_t* text, size_t count);
    void setNext(UploadedFileEntry* entry);

    ws::String field1;
    ws::String field2;
    ws::String field3;
    uint32_t size;
    UploadedFileEntry* next = nullptr;
};

ZUD_ASSERT_OFFSET(UploadedFileEntry, field1, 0);
ZUD_ASSERT_OFFSET(UploadedFileEntry, field2, 3 * ox::zud::kWord);
ZUD_ASSERT_OFFSET(UploadedFileEntry, field3, 6 * ox::zud::kWord);
ZUD_ASSERT_OFFSET(UploadedFileEntry, size, 9 * ox::zud::kWord);
ZUD_ASSERT_OFFSET(UploadedFileEntry, next, 10 * ox::zud::kWord);

/// The files uploaded with a request. ReadUploadedFilesList_C_REST_OX_ROZU_ makes the list, and the
/// service gives it back with Release. It owns its entries and belongs to one thread.
class UploadedFilesList : private ox::zud::Noncopyable {
public:
    WSRUNTIME_API UploadedFilesList();
    WSRUNTIME_API ~UploadedFilesList();

    WSRUNTIME_API UploadedFileEntry* GetFirst();
    /// Null after the last entry, and for null.
    WSRUNTIME_API UploadedFileEntry* GetNext(UploadedFileEntry* entry);
    uint32_t count() const noexcept { return count_; }

    /// Deletes the list. Called on a null pointer it does nothing, but C++ lets the caller's
    /// compiler assume from then on that the pointer was not null, so better test first.
    WSRUNTIME_API void Release();

    // For the runtime only.

    /// Both append an entry, or report codes::kOutOfMemory.
    void insert(uint32_t size, ws::StatusChain& status);
    void insert(const ws::String& field1, const ws::String& field2, const ws::String& field3,
                uint32_t size, ws::StatusChain& status);
    UploadedFileEntry* GetLast();

private:
    template <class... Arguments>
    void emplace(ws::StatusChain& status, const Arguments&... arguments);

    static constexpr void pinLayout() {
        static_assert(sizeof(UploadedFilesList) == 3 * ox::zud::kWord);
        ZUD_ASSERT_OFFSET(UploadedFilesList, first_, 0);
        ZUD_ASSERT_OFFSET(UploadedFilesList, last_, ox::zud::kWord);
        ZUD_ASSERT_OFFSET(UploadedFilesList, count_, 2 * ox::zud::kWord);
    }

    UploadedFileEntry* first_ = nullptr;
    UploadedFileEntry* last_ = nullptr;
    uint32_t count_ = 0;
};
