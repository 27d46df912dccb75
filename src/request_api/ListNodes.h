#pragma once

#include <cerrno>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "service_model/Foundation.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/TryCreate.h"
#include "zud/SafeInteger.h"

// What the three singly linked lists share. Their layouts are fixed, so each keeps its own ends.

namespace ws::request {

/// The length of a NUL-terminated text; 0 for null.
inline uint32_t lengthOf(const char* text) {
    return text != nullptr ? ox::zud::SafeInteger::narrow(std::string_view(text).size()) : 0;
}

/// A new node; null, with errno ENOMEM, when there is no room for it or for what it holds.
template <class Node, class... Arguments>
Node* tryCreateNode(const Arguments&... arguments) {
    try {
        return tryCreate<Node>(arguments...).release();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

/// A new node, or null when `status` holds an error or gets one.
template <class Node, class... Arguments>
Node* createNode(const char* where, const char* failure, StatusChain& status,
                 const Arguments&... arguments) {
    if (status.isError()) return nullptr;
    if (Node* node = tryCreateNode<Node>(arguments...)) return node;
    TRACE_ERROR(runtimeTraceLogger, where, "%s", failure);
    status.setCode(codes::kOutOfMemory);
    return nullptr;
}

/// Both key-value lists report a failed allocation with this text.
inline constexpr char kNoRoomForPair[] = "Allocation of KeyValuePair failed";

template <class Node>
void linkAtTail(Node*& first, Node*& last, Node* node) {
    if (last != nullptr) {
        last->setNext(node);
    } else {
        first = node;
    }
    last = node;
}

/// Empties a list that has a GetNext. A loop, since a list may be longer than the stack is deep.
template <class List, class Node>
void deleteNodes(List& list, Node*& first, Node*& last) {
    while (first != nullptr) delete std::exchange(first, list.GetNext(first));
    last = nullptr;
}

}  // namespace ws::request
