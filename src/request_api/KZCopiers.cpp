#include "request_api/KZCopiers.h"

#include <cstddef>

#include "host_bridge/KZCIntFunctions.h"
#include "host_bridge/KZUtils.h"
#include "request_api/HandleResizing.h"
#include "request_api/ResultStorage.h"
#include "zud/kz/HostMemory.h"
#include "zud/kz/KZErrorException.h"

namespace ws::request {
namespace {

using bridge::KZUtils::GetCIntFuncTableForService;
using ox::zud::kz::HostString;
using ox::zud::kz::kHostOutOfMemory;

// The engine's sizes are signed, so no block has more than INT32_MAX bytes.
constexpr uint32_t kStringHeaderSize = offsetof(HostString, bytes);
constexpr uint32_t kMaxStringSize = INT32_MAX - kStringHeaderSize;
constexpr uint32_t kMaxStringCount =
    (INT32_MAX - offsetof(StringHandleArray, elements)) / sizeof(HostStringHandle);

/// Reports what keeps a copier from writing. True when nothing does.
bool checkOutput(const void* output, const CallInTable* table, StatusChain& status) {
    if (output == nullptr) reportUnusableOutput(status);
    if (table == nullptr && status.isNotError()) status.setCode(codes::kNoCallInTable);
    return output != nullptr && table != nullptr;
}

/// Steps to the next element, if one more was announced.
bool advance(int32_t& index, int32_t announced, StatusChain& status) {
    if (isStopped(status)) return false;
    if (index + 1 >= announced) {
        reportDropped(status);
        return false;
    }
    ++index;
    return true;
}

}  // namespace

KZStringCopier::KZStringCopier(const CallInTable* table, HostStringHandle* target,
                               StatusChain& status)
    : target_(target), table_(table) {
    checkOutput(target, table, status);
}

KZStringCopier::KZStringCopier(uint32_t serviceHandle, HostStringHandle* target,
                               StatusChain& status)
    : KZStringCopier(GetCIntFuncTableForService(serviceHandle, status), target, status) {}

KZStringCopier::KZStringCopier(uint32_t serviceHandle, InPlace target, StatusChain& status)
    : KZStringCopier(serviceHandle,
                     resizableInPlace(*target.copy) != nullptr ? target.copy : nullptr, status) {
    disposeAllowed_ = false;
}

void KZStringCopier::SetSize(uint32_t size, StatusChain& status, bool isNull) {
    if (isStopped(status) || !checkOutput(target_, table_, status)) return;
    if (isNull) size = 0;
    if (size == 0 && disposeAllowed_) return disposeThroughEngine(table_, target_);
    if (size > kMaxStringSize) return status.setCode(kHostOutOfMemory);

    const int32_t error =
        bridge::KZCIntFunctions(table_).ResizeLStr(target_, size + kStringHeaderSize);
    if (error != 0) return status.setCode(error);
    (**target_)->length = static_cast<int32_t>(size);
}

void KZStringCopier::CopyBytes(const char* source, uint32_t offset, uint32_t count,
                               StatusChain& status) {
    if (isStopped(status) || !checkOutput(target_, table_, status)) return;
    const auto size = static_cast<uint32_t>(viewOfHandle(*target_).size());
    HostString* block = *target_ != nullptr ? **target_ : nullptr;
    copyPiece(block != nullptr ? block->bytes : nullptr, size, source, offset, count, status);
}

KZStringArrayCopier::KZStringArrayCopier(const CallInTable* table, StringHandleArray::Handle array,
                                         StatusChain& status)
    : array_(resizableInPlace(array)), table_(table) {
    checkOutput(array_, table, status);
}

KZStringArrayCopier::KZStringArrayCopier(uint32_t serviceHandle, StringHandleArray::Handle array,
                                         StatusChain& status)
    : KZStringArrayCopier(GetCIntFuncTableForService(serviceHandle, status), array, status) {}

void KZStringArrayCopier::SetCount(uint32_t count, StatusChain& status, bool isNull) {
    if (isStopped(status) || !checkOutput(array_, table_, status)) return;
    if (isNull) count = 0;
    if (count > kMaxStringCount) return status.setCode(kHostOutOfMemory);
    index_ = -1;
    announced_ = 0;
    bridge::KZUtils::ResizeHandleArray(table_, &array_, static_cast<int32_t>(count), status);
    if (!isStopped(status)) announced_ = static_cast<int32_t>(count);
}

void KZStringArrayCopier::NewString(uint32_t size, StatusChain& status) {
    if (!advance(index_, announced_, status)) return;
    // Through a copy, since the engine may move the array's block while it allocates.
    HostStringHandle element = StringHandleArray::at(array_, index_);
    KZStringCopier(table_, &element, status).SetSize(size, status, false);
    StringHandleArray::at(array_, index_) = element;
}

void KZStringArrayCopier::CopyBytes(const char* source, uint32_t offset, uint32_t count,
                                    StatusChain& status) {
    if (!acceptsPiece(index_ >= 0, source, count, status)) return;
    KZStringCopier(table_, &StringHandleArray::at(array_, index_), status)
        .CopyBytes(source, offset, count, status);
}

void KZStringArrayCopier::AddString(const char* source, uint32_t size, StatusChain& status) {
    NewString(size, status);
    CopyBytes(source, 0, size, status);
}

KZKeyValueMimeArrayCopier::KZKeyValueMimeArrayCopier(uint32_t serviceHandle,
                                                     const KeyValueArrays* output,
                                                     StatusChain& status)
    : table_(GetCIntFuncTableForService(serviceHandle, status)),
      keys_(table_, output != nullptr ? output->keys : nullptr, status),
      values_(table_, output != nullptr ? output->values : nullptr, status) {}

KZKeyValueMimeArrayCopier::KZKeyValueMimeArrayCopier(uint32_t serviceHandle,
                                                     StringHandleArray::Handle keys,
                                                     StringHandleArray::Handle values,
                                                     StringHandleArray::Handle mimeTypes,
                                                     StatusChain& status)
    : table_(GetCIntFuncTableForService(serviceHandle, status)),
      keys_(table_, keys, status),
      values_(table_, values, status),
      mimeTypes_(std::in_place, table_, mimeTypes, status) {}

void KZKeyValueMimeArrayCopier::SetCount(uint32_t count, StatusChain& status, bool isNull) {
    keys_.SetCount(count, status, isNull);
    values_.SetCount(count, status, isNull);
    if (mimeTypes_) mimeTypes_->SetCount(count, status, isNull);
}

void KZKeyValueMimeArrayCopier::NewPair(uint32_t keySize, uint32_t valueSize, StatusChain& status) {
    keys_.NewString(keySize, status);
    values_.NewString(valueSize, status);
}

void KZKeyValueMimeArrayCopier::NewEntry(uint32_t keySize, uint32_t valueSize,
                                         uint32_t mimeTypeSize, StatusChain& status) {
    NewPair(keySize, valueSize, status);
    if (mimeTypes_) mimeTypes_->NewString(mimeTypeSize, status);
}

void KZKeyValueMimeArrayCopier::CopyKey(const char* source, uint32_t offset, uint32_t count,
                                        StatusChain& status) {
    keys_.CopyBytes(source, offset, count, status);
}

void KZKeyValueMimeArrayCopier::CopyValue(const char* source, uint32_t offset, uint32_t count,
                                          StatusChain& status) {
    values_.CopyBytes(source, offset, count, status);
}

void KZKeyValueMimeArrayCopier::CopyMimeType(const char* source, uint32_t offset, uint32_t count,
                                             StatusChain& status) {
    if (mimeTypes_) mimeTypes_->CopyBytes(source, offset, count, status);
}

void KZKeyValueMimeArrayCopier::AddPair(const char* key, uint32_t keySize, const char* value,
                                        uint32_t valueSize, StatusChain& status) {
    keys_.AddString(key, keySize, status);
    values_.AddString(value, valueSize, status);
}

void KZKeyValueMimeArrayCopier::AddEntry(const char* key, uint32_t keySize, const char* value,
                                         uint32_t valueSize, const char* mimeType,
                                         uint32_t mimeTypeSize, StatusChain& status) {
    AddPair(key, keySize, value, valueSize, status);
    if (mimeTypes_) mimeTypes_->AddString(mimeType, mimeTypeSize, status);
}

KZUploadedFilesListCopier::KZUploadedFilesListCopier(uint32_t serviceHandle,
                                                     FileInfoClusterArray::Handle array,
                                                     StatusChain& status)
    : table_(GetCIntFuncTableForService(serviceHandle, status)), array_(resizableInPlace(array)) {
    checkOutput(array_, table_, status);
}

void KZUploadedFilesListCopier::SetCount(uint32_t count, StatusChain& status, bool isNull) {
    if (isStopped(status) || !checkOutput(array_, table_, status)) return;
    index_ = -1;
    announced_ = 0;
    try {
        resizeFileInfoArray(table_, isNull ? 0 : static_cast<int32_t>(count), &array_);
        announced_ = FileInfoClusterArray::size(array_);
    } catch (const ox::zud::kz::KZErrorException& error) {
        status.setCode(error.errorCode());
    }
}

void KZUploadedFilesListCopier::NewEntry(uint32_t size1, uint32_t size2, uint32_t size3,
                                         uint32_t fileSize, StatusChain& status) {
    if (!advance(index_, announced_, status)) return;
    FileInfoClusterArray::at(array_, index_).size = static_cast<int32_t>(fileSize);
    fields_[0].size = size1;
    fields_[1].size = size2;
    fields_[2].size = size3;
    for (Field& field : fields_) {
        field.scratch.clear();
        if (field.size > kMaxStringSize) status.setCode(kHostOutOfMemory);
        if (field.size == 0) store(field, status);  // it gets no piece
    }
}

void KZUploadedFilesListCopier::CopyField1(const wchar_t* source, uint32_t, uint32_t count,
                                           StatusChain& status) {
    collect(fields_[0], source, count, status);
}

void KZUploadedFilesListCopier::CopyField2(const wchar_t* source, uint32_t, uint32_t count,
                                           StatusChain& status) {
    collect(fields_[1], source, count, status);
}

void KZUploadedFilesListCopier::CopyField3(const wchar_t* source, uint32_t, uint32_t count,
                                           StatusChain& status) {
    collect(fields_[2], source, count, status);
}

void KZUploadedFilesListCopier::AddEntry(const wchar_t* text1, uint32_t length1,
                                         const wchar_t* text2, uint32_t length2,
                                         const wchar_t* text3, uint32_t length3, uint32_t fileSize,
                                         StatusChain& status) {
    NewEntry(length1, length2, length3, fileSize, status);
    CopyField1(text1, 0, length1, status);
    CopyField2(text2, 0, length2, status);
    CopyField3(text3, 0, length3, status);
}

void KZUploadedFilesListCopier::collect(Field& field, const wchar_t* source, uint32_t count,
                                        StatusChain& status) {
    if (!acceptsPiece(index_ >= 0, source, count, status)) return;
    field.scratch.append(source, count);
    if (field.scratch.size() >= field.size) store(field, status);
}

void KZUploadedFilesListCopier::store(const Field& field, StatusChain& status) {
    const ANSIString bytes(ANSIString::OtherView(field.scratch));
    HostStringHandle handle = FileInfoClusterArray::at(array_, index_).*field.handle;
    KZStringCopier copier(table_, &handle, status);
    copier.SetSize(bytes.size(), status, false);
    copier.CopyBytes(bytes.c_str(), 0, bytes.size(), status);
    FileInfoClusterArray::at(array_, index_).*field.handle = handle;
}

}  // namespace ws::request
