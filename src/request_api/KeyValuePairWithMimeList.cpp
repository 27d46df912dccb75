#include "request_api/KeyValuePairWithMimeList.h"

#include <cstring>
#include <new>

#include "request_api/ListNodes.h"
#include "request_api/ResultStorage.h"
#include "service_model/Loggers.h"

using namespace ws;
using namespace ws::request;

namespace {

constexpr const tags::Tag& kEntryCalls = tags::kKeyValuePairWithMimeTypeCalls;
constexpr const tags::Tag& kListCalls = tags::kKeyValuePairWithMimeListCalls;
constexpr char kEntryConstructor[] = "KeyValuePairWithMimeType::KeyValuePairWithMimeType";

/// `size` bytes, those at `data` or else zeros, and a NUL.
ox::zud::MemoryPtr<char> makeValue(const void* data, uint32_t size) {
    ox::zud::MemoryPtr<char> value(static_cast<char*>(allocateZeroed(uint64_t{size} + 1)));
    if (value == nullptr) throw std::bad_alloc();
    if (data != nullptr) std::memcpy(value.get(), data, size);
    return value;
}

}  // namespace

KeyValuePairWithMimeType::KeyValuePairWithMimeType(const char* key, uint32_t keyLength,
                                                   const void* data, uint32_t size,
                                                   const char* mimeType, uint32_t mimeLength)
    : key_(key, keyLength),
      mimeType_(mimeType, mimeLength),
      size_(size),
      data_(makeValue(data, size)) {
    const FunctionTraceGuard trace(kEntryCalls, kEntryConstructor);
    if (mimeType_.empty()) mimeType_ = "text/plain";
}

KeyValuePairWithMimeType::KeyValuePairWithMimeType(const char* key, const void* data, uint32_t size,
                                                   const char* mimeType)
    : KeyValuePairWithMimeType(key, lengthOf(key), data, size, mimeType, lengthOf(mimeType)) {}

KeyValuePairWithMimeType::KeyValuePairWithMimeType(const ANSIString& key, const void* data,
                                                   uint32_t size, const ANSIString& mimeType)
    : KeyValuePairWithMimeType(key.c_str(), key.size(), data, size, mimeType.c_str(),
                               mimeType.size()) {}

KeyValuePairWithMimeType::KeyValuePairWithMimeType(uint32_t size)
    : size_(size), data_(makeValue(nullptr, size)) {
    const FunctionTraceGuard trace(kEntryCalls, kEntryConstructor);
}

KeyValuePairWithMimeType::KeyValuePairWithMimeType(const KeyValuePairWithMimeType& other)
    : key_(other.key_),
      mimeType_(other.mimeType_),
      size_(other.size_),
      data_(makeValue(other.data_.get(), other.size_)),
      next_(other.next_) {
    const FunctionTraceGuard trace(kEntryCalls, kEntryConstructor);
}

KeyValuePairWithMimeType::~KeyValuePairWithMimeType() {
    const FunctionTraceGuard trace(kEntryCalls,
                                   "KeyValuePairWithMimeType::~KeyValuePairWithMimeType");
}

KeyValuePairWithMimeType* KeyValuePairWithMimeType::Clone(StatusChain& status) {
    const FunctionTraceGuard trace(kEntryCalls, "KeyValuePairWithMimeType::Clone");
    return status.isError() ? nullptr : tryCreateNode<KeyValuePairWithMimeType>(*this);
}

void KeyValuePairWithMimeType::appendKey(const char* bytes, uint32_t length) {
    const FunctionTraceGuard trace(kEntryCalls, "KeyValuePairWithMimeType::appendKey");
    key_.append(bytes, length);
}

void KeyValuePairWithMimeType::appendMimeType(const char* bytes, uint32_t length) {
    const FunctionTraceGuard trace(kEntryCalls, "KeyValuePairWithMimeType::appendMimeType");
    mimeType_.append(bytes, length);
}

void KeyValuePairWithMimeType::setNext(KeyValuePairWithMimeType* node) {
    const FunctionTraceGuard trace(kEntryCalls, "KeyValuePairWithMimeType::setNext");
    next_ = node;
}

KeyValuePairWithMimeList::KeyValuePairWithMimeList() {
    const FunctionTraceGuard trace(kListCalls,
                                   "KeyValuePairWithMimeList::KeyValuePairWithMimeList");
}

KeyValuePairWithMimeList::~KeyValuePairWithMimeList() {
    const FunctionTraceGuard trace(kListCalls,
                                   "KeyValuePairWithMimeList::~KeyValuePairWithMimeList");
    deleteNodes(*this, first_, last_);
}

KeyValuePairWithMimeType* KeyValuePairWithMimeList::GetFirst() {
    const FunctionTraceGuard trace(kListCalls, "KeyValuePairWithMimeList::GetFirst");
    return first_;
}

KeyValuePairWithMimeType* KeyValuePairWithMimeList::GetNext(KeyValuePairWithMimeType* node) {
    const FunctionTraceGuard trace(kListCalls, "KeyValuePairWithMimeList::GetNext");
    return node != nullptr ? node->next() : nullptr;
}

KeyValuePairWithMimeType* KeyValuePairWithMimeList::GetLast() {
    const FunctionTraceGuard trace(kListCalls, "KeyValuePairWithMimeList::GetLast");
    return last_;
}

template <class... Arguments>
void KeyValuePairWithMimeList::emplace(StatusChain& status, const Arguments&... arguments) {
    const FunctionTraceGuard trace(kListCalls, "KeyValuePairWithMimeList::insert");
    auto* entry =
        createNode<KeyValuePairWithMimeType>(trace.where(), kNoRoomForPair, status, arguments...);
    if (entry != nullptr) append(entry);
}

void KeyValuePairWithMimeList::insert(uint32_t size, StatusChain& status) {
    emplace(status, size);
}

void KeyValuePairWithMimeList::insert(const char* key, uint32_t keyLength, const void* data,
                                      uint32_t size, const char* mimeType, uint32_t mimeLength,
                                      StatusChain& status) {
    emplace(status, key, keyLength, data, size, mimeType, mimeLength);
}

void KeyValuePairWithMimeList::insert(const char* key, const char* data, StatusChain& status) {
    const FunctionTraceGuard trace(
        kListCalls, "KeyValuePairWithMimeList::insert(char*, char*, ox::zud::StatusChain)");
    insert(key, lengthOf(key), data, lengthOf(data), "", 0, status);
}

void KeyValuePairWithMimeList::append(KeyValuePairWithMimeType* node) {
    const FunctionTraceGuard trace(kListCalls, "KeyValuePairWithMimeList::append");
    linkAtTail(first_, last_, node);
}

void KeyValuePairWithMimeList::FreeKeyValuePairList() {
    const FunctionTraceGuard trace(kListCalls, "KeyValuePairWithMimeList::FreeKeyValuePairList");
    deleteNodes(*this, first_, last_);
}
