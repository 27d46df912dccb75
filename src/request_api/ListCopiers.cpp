#include "request_api/ListCopiers.h"

#include "request_api/ResultStorage.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "zud/SafeInteger.h"

namespace ws::request {

using ox::zud::SafeInteger;

KeyValuePairListCopier::KeyValuePairListCopier(KeyValuePairList* list, StatusChain& status) noexcept
    : list_(list) {
    if (list == nullptr) reportUnusableOutput(status);
}

void KeyValuePairListCopier::NewPair(uint32_t, uint32_t, StatusChain& status) {
    AddPair("", 0, "", 0, status);
}

void KeyValuePairListCopier::CopyKey(const char* source, uint32_t, uint32_t count,
                                     StatusChain& status) {
    if (acceptsPiece(pair_ != nullptr, source, count, status)) keyPieces_.append(source, count);
}

void KeyValuePairListCopier::CopyValue(const char* source, uint32_t, uint32_t count,
                                       StatusChain& status) {
    if (acceptsPiece(pair_ != nullptr, source, count, status)) valuePieces_.append(source, count);
}

void KeyValuePairListCopier::AddPair(const char* key, uint32_t keySize, const char* value,
                                     uint32_t valueSize, StatusChain& status) {
    if (isStopped(status)) return;
    if (list_ == nullptr) return reportUnusableOutput(status);
    flush();
    list_->insert(key, keySize, value, valueSize, status);
    pair_ = status.isError() ? nullptr : list_->GetLast();
}

void KeyValuePairListCopier::flush() {
    if (!keyPieces_.empty()) {
        pair_->key.append(keyPieces_.data(), SafeInteger::narrow(keyPieces_.size()));
        keyPieces_.clear();
    }
    if (!valuePieces_.empty()) {
        pair_->appendValue(valuePieces_.data(), SafeInteger::narrow(valuePieces_.size()));
        valuePieces_.clear();
    }
}

void KeyValuePairWithMimeListCopier::NewEntry(uint32_t, uint32_t valueSize, uint32_t,
                                              StatusChain& status) {
    if (!isStopped(status)) list_.insert(valueSize, status);
}

void KeyValuePairWithMimeListCopier::CopyKey(const char* source, uint32_t, uint32_t count,
                                             StatusChain& status) {
    if (auto* entry = entryFor(source, count, status)) entry->appendKey(source, count);
}

void KeyValuePairWithMimeListCopier::CopyValue(const char* source, uint32_t offset, uint32_t count,
                                               StatusChain& status) {
    if (auto* entry = entryFor(source, count, status)) {
        copyPiece(entry->data(), entry->size(), source, offset, count, status);
    }
}

void KeyValuePairWithMimeListCopier::CopyMimeType(const char* source, uint32_t, uint32_t count,
                                                  StatusChain& status) {
    if (auto* entry = entryFor(source, count, status)) entry->appendMimeType(source, count);
}

void KeyValuePairWithMimeListCopier::AddEntry(const char* key, uint32_t keySize, const char* value,
                                              uint32_t valueSize, const char* mimeType,
                                              uint32_t mimeTypeSize, StatusChain& status) {
    list_.insert(key, keySize, value, valueSize, mimeType, mimeTypeSize, status);
}

KeyValuePairWithMimeType* KeyValuePairWithMimeListCopier::entryFor(const char* source,
                                                                   uint32_t count,
                                                                   StatusChain& status) {
    KeyValuePairWithMimeType* entry = list_.GetLast();
    return acceptsPiece(entry != nullptr, source, count, status) ? entry : nullptr;
}

void UploadedFilesListCopier::SetCount(uint32_t, StatusChain& status, bool isNull) {
    if (isStopped(status) || isNull) return;
    list_.reset(tryCreate<UploadedFilesList>().release());
    if (list_ == nullptr) status.setCode(codes::kOutOfMemory);
}

void UploadedFilesListCopier::NewEntry(uint32_t, uint32_t, uint32_t, uint32_t fileSize,
                                       StatusChain& status) {
    if (isStopped(status)) return;
    if (list_ == nullptr) return reportDropped(status);
    list_->insert(fileSize, status);
}

void UploadedFilesListCopier::CopyField1(const wchar_t* source, uint32_t, uint32_t count,
                                         StatusChain& status) {
    if (auto* entry = entryFor(source, count, status)) entry->appendField1(source, count);
}

void UploadedFilesListCopier::CopyField2(const wchar_t* source, uint32_t, uint32_t count,
                                         StatusChain& status) {
    if (auto* entry = entryFor(source, count, status)) entry->appendField2(source, count);
}

void UploadedFilesListCopier::CopyField3(const wchar_t* source, uint32_t, uint32_t count,
                                         StatusChain& status) {
    if (auto* entry = entryFor(source, count, status)) entry->appendField3(source, count);
}

void UploadedFilesListCopier::AddEntry(const wchar_t* text1, uint32_t length1, const wchar_t* text2,
                                       uint32_t length2, const wchar_t* text3, uint32_t length3,
                                       uint32_t fileSize, StatusChain& status) {
    NewEntry(length1, length2, length3, fileSize, status);
    if (isStopped(status)) return;
    UploadedFileEntry* entry = list_->GetLast();
    entry->appendField1(text1, length1);
    entry->appendField2(text2, length2);
    entry->appendField3(text3, length3);
}

UploadedFileEntry* UploadedFilesListCopier::entryFor(const wchar_t* source, uint32_t count,
                                                     StatusChain& status) {
    UploadedFileEntry* entry = list_ != nullptr ? list_->GetLast() : nullptr;
    return acceptsPiece(entry != nullptr, source, count, status) ? entry : nullptr;
}

}  // namespace ws::request
