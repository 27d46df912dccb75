#include "request_api/UploadedFilesList.h"

#include "request_api/ListNodes.h"
#include "service_model/Loggers.h"
#include "zud/SafeInteger.h"

using namespace ws;
using namespace ws::request;
using ox::zud::SafeInteger;

UploadedFileEntry::UploadedFileEntry(uint32_t fileSize) : size(fileSize) {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls,
                                   "UploadedFileEntry::UploadedFileEntry");
}

UploadedFileEntry::UploadedFileEntry(const String& text1, const String& text2, const String& text3,
                                     uint32_t fileSize)
    : field1(text1), field2(text2), field3(text3), size(fileSize) {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls,
                                   "UploadedFileEntry::UploadedFileEntry");
}

UploadedFileEntry::~UploadedFileEntry() {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls,
                                   "UploadedFileEntry::~UploadedFileEntry");
}

void UploadedFileEntry::appendField1(const wchar_t* text, size_t count) {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls,
                                   "UploadedFileEntry::appendField1");
    field1.append(text, SafeInteger::narrow(count));
}

void UploadedFileEntry::appendField2(const wchar_t* text, size_t count) {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls,
                                   "UploadedFileEntry::appendField2");
    field2.append(text, SafeInteger::narrow(count));
}

void UploadedFileEntry::appendField3(const wchar_t* text, size_t count) {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls,
                                   "UploadedFileEntry::appendField3");
    field3.append(text, SafeInteger::narrow(count));
}

void UploadedFileEntry::setNext(UploadedFileEntry* entry) {
    const FunctionTraceGuard trace(tags::kUploadedFileEntryCalls, "UploadedFileEntry::setNext");
    next = entry;
}

UploadedFilesList::UploadedFilesList() {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls,
                                   "UploadedFilesList::UploadedFilesList");
}

UploadedFilesList::~UploadedFilesList() {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls,
                                   "UploadedFilesList::~UploadedFilesList");
    deleteNodes(*this, first_, last_);
}

UploadedFileEntry* UploadedFilesList::GetFirst() {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls, "UploadedFilesList::GetFirst");
    return first_;
}

UploadedFileEntry* UploadedFilesList::GetNext(UploadedFileEntry* entry) {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls, "UploadedFilesList::GetNext");
    return entry != nullptr ? entry->next : nullptr;
}

UploadedFileEntry* UploadedFilesList::GetLast() {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls, "UploadedFilesList::GetLast");
    return last_;
}

void UploadedFilesList::Release() {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls, "UploadedFilesList::Release");
    // The optimiser takes `this` to be non-null, but not what it reads from a volatile.
    UploadedFilesList* volatile self = this;
    delete self;
}

template <class... Arguments>
void UploadedFilesList::emplace(StatusChain& status, const Arguments&... arguments) {
    const FunctionTraceGuard trace(tags::kUploadedFilesListCalls, "UploadedFilesList::insert");
    auto* entry = createNode<UploadedFileEntry>(
        trace.where(), "Allocation of UploadedFileEntry failed", status, arguments...);
    if (entry == nullptr) return;
    linkAtTail(first_, last_, entry);
    ++count_;
}

void UploadedFilesList::insert(uint32_t size, StatusChain& status) {
    emplace(status, size);
}

void UploadedFilesList::insert(const String& field1, const String& field2, const String& field3,
                               uint32_t size, StatusChain& status) {
    emplace(status, field1, field2, field3, size);
}
