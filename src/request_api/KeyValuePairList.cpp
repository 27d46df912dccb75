#include "request_api/KeyValuePairList.h"

#include "request_api/ListNodes.h"
#include "service_model/Loggers.h"

using namespace ws;
using namespace ws::request;

KeyValuePair::KeyValuePair(const char* keyBytes, uint32_t keyLength, const char* valueBytes,
                           uint32_t valueLength)
    : key(keyBytes, keyLength), value(valueBytes, valueLength) {
    const FunctionTraceGuard trace(tags::kKeyValuePairCalls, "KeyValuePair::KeyValuePair");
}

KeyValuePair::KeyValuePair(const char* keyText, const char* valueText)
    : KeyValuePair(keyText, lengthOf(keyText), valueText, lengthOf(valueText)) {}

KeyValuePair::~KeyValuePair() {
    const FunctionTraceGuard trace(tags::kKeyValuePairCalls, "KeyValuePair::~KeyValuePair");
}

void KeyValuePair::appendValue(const char* bytes, uint32_t length) {
    const FunctionTraceGuard trace(tags::kKeyValuePairCalls, "KeyValuePair::appendValue");
    value.append(bytes, length);
}

void KeyValuePair::setNext(KeyValuePair* node) {
    const FunctionTraceGuard trace(tags::kKeyValuePairCalls, "KeyValuePair::setNext");
    next = node;
}

KeyValuePairList::KeyValuePairList() {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls,
                                   "KeyValuePairList::KeyValuePairList");
}

KeyValuePairList::~KeyValuePairList() {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls,
                                   "KeyValuePairList::~KeyValuePairList");
    deleteNodes(*this, first_, last_);
}

KeyValuePair* KeyValuePairList::GetFirst() {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls, "KeyValuePairList::GetFirst");
    return first_;
}

KeyValuePair* KeyValuePairList::GetNext(KeyValuePair* node) {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls, "KeyValuePairList::GetNext");
    return node != nullptr ? node->next : nullptr;
}

KeyValuePair* KeyValuePairList::GetLast() {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls, "KeyValuePairList::GetLast");
    return last_;
}

void KeyValuePairList::FreeKeyValuePairList() {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls,
                                   "KeyValuePairList::FreeKeyValuePairList");
    deleteNodes(*this, first_, last_);
}

void KeyValuePairList::insert(const char* key, uint32_t keyLength, const char* value,
                              uint32_t valueLength, StatusChain& status) {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls, "KeyValuePairList::insert");
    auto* pair = createNode<KeyValuePair>(trace.where(), kNoRoomForPair, status, key, keyLength,
                                          value, valueLength);
    if (pair != nullptr) append(pair);
}

void KeyValuePairList::insert(const char* key, const char* value, StatusChain& status) {
    insert(key, lengthOf(key), value, lengthOf(value), status);
}

void KeyValuePairList::append(KeyValuePair* node) {
    const FunctionTraceGuard trace(tags::kKeyValuePairListCalls, "KeyValuePairList::append");
    linkAtTail(first_, last_, node);
}
