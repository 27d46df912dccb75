#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "request_api/KeyValuePairList.h"
#include "request_api/KeyValuePairWithMimeList.h"
#include "request_api/UploadedFilesList.h"
#include "runtime/ResultCopiers.h"

// The copiers that give lists to a C service. Lists and their texts grow as they are filled, so
// announced counts and text sizes set no limit.

namespace ws::request {

/// Appends to the service's list.
class KeyValuePairListCopier final : public runtime::IKeyValueArrayCopier {
public:
    KeyValuePairListCopier(KeyValuePairList* list, StatusChain& status) noexcept;

    void SetCount(uint32_t, StatusChain&, bool) override {}
    void NewPair(uint32_t keySize, uint32_t valueSize, StatusChain& status) override;
    void CopyKey(const char* source, uint32_t offset, uint32_t count, StatusChain& status) override;
    void CopyValue(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;
    void AddPair(const char* key, uint32_t keySize, const char* value, uint32_t valueSize,
                 StatusChain& status) override;

    /// Puts the pieces sent so far into their pair. Call it when the handler has returned.
    void flush();

private:
    KeyValuePairList* list_;
    KeyValuePair* pair_ = nullptr;  // the last one that this copier added

    // A piece may end inside a character, so the bytes are converted only when all are there.
    std::string keyPieces_;
    std::string valuePieces_;
};

/// Fills a new list.
class KeyValuePairWithMimeListCopier final : public runtime::IKeyValueMimeArrayCopier {
public:
    explicit KeyValuePairWithMimeListCopier(KeyValuePairWithMimeList& list) noexcept
        : list_(list) {}

    void SetCount(uint32_t, StatusChain&, bool) override {}
    void NewEntry(uint32_t keySize, uint32_t valueSize, uint32_t mimeTypeSize,
                  StatusChain& status) override;
    void CopyKey(const char* source, uint32_t offset, uint32_t count, StatusChain& status) override;
    void CopyValue(const char* source, uint32_t offset, uint32_t count,
                   StatusChain& status) override;
    void CopyMimeType(const char* source, uint32_t offset, uint32_t count,
                      StatusChain& status) override;
    void AddEntry(const char* key, uint32_t keySize, const char* value, uint32_t valueSize,
                  const char* mimeType, uint32_t mimeTypeSize, StatusChain& status) override;

private:
    /// The entry that takes a piece, or null.
    KeyValuePairWithMimeType* entryFor(const char* source, uint32_t count, StatusChain& status);

    KeyValuePairWithMimeList& list_;
};

/// Makes a list when one is announced, and owns it until it is taken.
class UploadedFilesListCopier final : public runtime::IUploadedFilesListCopier {
public:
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

    /// Null when no list was announced.
    UploadedFilesList* takeList() noexcept { return list_.release(); }

private:
    struct Releaser {
        void operator()(UploadedFilesList* list) const noexcept { list->Release(); }
    };

    /// The entry that takes a piece, or null.
    UploadedFileEntry* entryFor(const wchar_t* source, uint32_t count, StatusChain& status);

    std::unique_ptr<UploadedFilesList, Releaser> list_;
};

}  // namespace ws::request
