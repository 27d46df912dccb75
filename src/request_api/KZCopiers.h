#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "request_api/FileInfoClusterArray.h"
#include "request_api/KZRequestAPI.h"
#include "runtime/ResultCopiers.h"

namespace ws::bridge {
struct CInterfaceFunctionTable;
}

// The copiers that give results to a ZEL. They write into its handles through the call-in table of
// its service, since the engine that will free a string has to make it. A constructor reports a
// null output or a missing table in the status; so does the copier, should the handler clear the
// status and use it all the same. A failure of the engine becomes the engine's code.

namespace ws::request {

using CallInTable = bridge::CInterfaceFunctionTable;

/// The request function's own copy of a handle that it was given by value. The caller would not see
/// a new handle, so this one is never made or disposed of.
struct InPlace {
    HostStringHandle* copy;
};

/// A handle given by value can only be resized in place. One without a block has nothing to
/// resize, so it counts as a null handle: null.
template <class Block>
Block** resizableInPlace(Block** handle) noexcept {
    return handle != nullptr && *handle != nullptr ? handle : nullptr;
}

/// Writes into the handle in a variable, and makes, resizes or disposes of it as needed.
class KZStringCopier final : public runtime::IStringCopier {
public:
    KZStringCopier(const CallInTable* table, HostStringHandle* target, StatusChain& status);
    KZStringCopier(uint32_t serviceHandle, HostStringHandle* target, StatusChain& status);
    KZStringCopier(uint32_t serviceHandle, InPlace target, StatusChain& status);

    void SetSize(uint32_t size, StatusChain& status, bool isNull) override;
    void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;

private:
    HostStringHandle* target_;
    bool disposeAllowed_ = true;
    const CallInTable* table_;
};

/// Resizes an array of strings in place, and reuses the handles in it. The array is given by value.
class KZStringArrayCopier final : public runtime::IStringArrayCopier {
public:
    KZStringArrayCopier(const CallInTable* table, StringHandleArray::Handle array,
                        StatusChain& status);
    KZStringArrayCopier(uint32_t serviceHandle, StringHandleArray::Handle array,
                        StatusChain& status);

    void SetCount(uint32_t count, StatusChain& status, bool isNull) override;
    void NewString(uint32_t size, StatusChain& status) override;
    void CopyBytes(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;
    void AddString(const char* source, uint32_t size, StatusChain& status) override;

private:
    int32_t index_ = -1;     // of the string announced last
    int32_t announced_ = 0;  // how many strings there is room for
    StringHandleArray::Handle array_;
    const CallInTable* table_;
};

/// Spreads pairs over two arrays of strings, or entries over three.
class KZKeyValueMimeArrayCopier final : public runtime::IKeyValueArrayCopier,
                                        public runtime::IKeyValueMimeArrayCopier {
public:
    /// Drops the MIME types. A null `output` counts as two null arrays.
    KZKeyValueMimeArrayCopier(uint32_t serviceHandle, const KeyValueArrays* output,
                              StatusChain& status);
    KZKeyValueMimeArrayCopier(uint32_t serviceHandle, StringHandleArray::Handle keys,
                              StringHandleArray::Handle values, StringHandleArray::Handle mimeTypes,
                              StatusChain& status);

    void SetCount(uint32_t count, StatusChain& status, bool isNull) override;
    void NewPair(uint32_t keySize, uint32_t valueSize, StatusChain& status) override;
    void NewEntry(uint32_t keySize, uint32_t valueSize, uint32_t mimeTypeSize,
                  StatusChain& status) override;
    void CopyKey(const char* source, uint32_t offset, uint32_t count, StatusChain& status) override;
    void CopyValue(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;
    void CopyMimeType(const char* source, uint32_t offset, uint32_t count,
                      StatusChain& status) override;
    void AddPair(const char* key, uint32_t keySize, const char* value, uint32_t valueSize,
                 StatusChain& status) override;
    void AddEntry(const char* key, uint32_t keySize, const char* value, uint32_t valueSize,
                  const char* mimeType, uint32_t mimeTypeSize, StatusChain& status) override;

private:
    const CallInTable* table_;
    KZStringArrayCopier keys_;
    KZStringArrayCopier values_;
    std::optional<KZStringArrayCopier> mimeTypes_;
};

/// Resizes an array of uploaded files in place, and reuses the handles in it.
class KZUploadedFilesListCopier final : public runtime::IUploadedFilesListCopier {
public:
    KZUploadedFilesListCopier(uint32_t serviceHandle, FileInfoClusterArray::Handle array,
                              StatusChain& status);

    void SetCount(uint32_t count, StatusChain& status, bool isNull) override;
    void NewEntry(uint32_t size1, uint32_t size2, uint32_t size3, uint32_t fileSize,
                  StatusChain& status) override;
    void CopyField1(const wchar_t* source, uint32_t offset, uint32_t count,
                    StatusChain& status) override;
    void CopyField2(const wchar_t* source, uint32_t offset, uint32_t count,
                    StatusChain& status) override;
    void CopyField3(const wchar_t* source, uint32_t offset, uint32_t count,
                    StatusChain& status) override;
    void AddEntry(const wchar_t* text1, uint32_t length1, const wchar_t* text2, uint32_t length2,
                  const wchar_t* text3, uint32_t length3, uint32_t fileSize,
                  StatusChain& status) override;

private:
    /// One text of the current record. Its length in bytes is known only when it is converted, so
    /// the pieces wait here until all have come.
    struct Field {
        HostStringHandle FileInfoCluster::*handle;
        uint32_t size = 0;
        std::wstring scratch = {};
    };

    void collect(Field& field, const wchar_t* source, uint32_t count, StatusChain& status);
    void store(const Field& field, StatusChain& status);

    int32_t index_ = -1;     // of the record announced last
    int32_t announced_ = 0;  // how many records there is room for
    std::array<Field, 3> fields_{
        {{&FileInfoCluster::field1}, {&FileInfoCluster::field2}, {&FileInfoCluster::field3}}};
    const CallInTable* table_;
    FileInfoClusterArray::Handle array_;
};

}  // namespace ws::request
