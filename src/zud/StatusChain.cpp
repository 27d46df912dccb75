/*
 * Copies, merges and serializes status codes with their owned messages and chains. A replacement
 * is built before the old object is destroyed, so a failed allocation leaves a valid pointer. In
 * the byte form a missing message or chain is a zero count, which reading turns back into null.
 */
#include "zud/StatusChain.h"

#include <utility>

#include "zud/ByteForm.h"
#include "zud/Memory.h"
#include "zud/SafeInteger.h"

namespace ox::zud {
namespace {

/// Steps over the next count if it is 0, the form of a missing message or chain.
bool skipZeroCount(const uint8_t*& cursor, const uint8_t* end) {
    if (byteform::peekCount(cursor, end) != 0) return false;
    cursor += byteform::kCountSize;
    return true;
}

template <class T>
uint32_t optionalSize(const T* value) {
    return value != nullptr ? value->serializedSize() : byteform::kCountSize;
}

// An empty message also writes a zero count, so it reads back as no message.
template <class T>
void serializeOptional(const T* value, uint8_t*& cursor, const uint8_t* end) {
    if (value != nullptr) {
        value->serialize(cursor, end);
    } else {
        byteform::write(cursor, end, uint32_t{0});
    }
}

}  // namespace

void StatusItem::setMessage(const String* text) {
    String* copy = text != nullptr ? createObject<String>(*text) : createObject<String>();
    // The copy already exists here, so `text` may be the present message.
    destroyObject(std::exchange(message_, copy));
}

void StatusItem::clearMessage() noexcept {
    destroyObject(std::exchange(message_, nullptr));
}

void StatusItem::assignItem(const StatusItem& other) {
    if (other.message_ == nullptr) {
        clearMessage();
    } else if (message_ == nullptr) {
        setMessage(other.message_);
    } else {
        *message_ = *other.message_;
    }
    // The code comes last: if copying the message throws, the old code stays.
    code_ = other.code_;
}

uint32_t StatusItem::itemSerializedSize() const {
    return SafeInteger::add(sizeof code_, optionalSize(message_));
}

void StatusItem::serializeItem(uint8_t*& cursor, const uint8_t* end) const {
    byteform::requireRoom(cursor, end, itemSerializedSize());
    byteform::write(cursor, end, code_);
    serializeOptional(message_, cursor, end);
}

void StatusItem::deserializeItem(const uint8_t*& cursor, const uint8_t* end) {
    code_ = byteform::read<int32_t>(cursor, end);
    if (skipZeroCount(cursor, end)) return clearMessage();
    // Reading needs a string to fill; null makes an empty one.
    if (message_ == nullptr) setMessage(nullptr);
    message_->deserializeUtf8(cursor, end);
}

void StatusChain::ensureChain() {
    if (chain_ == nullptr) chain_ = createObject<Vector<StatusItem>>();
}

void StatusChain::clearChain() noexcept {
    destroyObject(std::exchange(chain_, nullptr));
}

void StatusChain::pushToChain() {
    ensureChain();
    // Only the StatusItem part is stored, so chains do not nest.
    chain_->push_back(*this);
}

void StatusChain::copyFrom(const StatusChain& other) {
    assignItem(other);
    if (other.chain_ == nullptr) return clearChain();
    destroyObject(std::exchange(chain_, createObject<Vector<StatusItem>>(*other.chain_)));
}

void StatusChain::merge(const StatusChain& other) {
    // With equal codes this status keeps its own message and chain.
    if (other.code() == code()) return;
    // Holding 5, a 0 is milder and ignored, while 7 or -3 replaces it. Holding -3, a 5 is ignored
    // but -4 is taken.
    const bool otherIsMilder = other.isNotError() && (isError() || other.code() == 0);
    if (code() == kUnset || !otherIsMilder) copyFrom(other);
}

uint32_t StatusChain::serializedSize() const {
    return SafeInteger::add(itemSerializedSize(), optionalSize(chain_));
}

void StatusChain::serialize(uint8_t*& cursor, const uint8_t* end) const {
    // Asks for the item and chain together, so that an item is not written without its chain.
    byteform::requireRoom(cursor, end, serializedSize());
    serializeItem(cursor, end);
    serializeOptional(chain_, cursor, end);
}

void StatusChain::deserialize(const uint8_t*& cursor, const uint8_t* end) {
    deserializeItem(cursor, end);
    if (skipZeroCount(cursor, end)) return clearChain();
    ensureChain();
    chain_->deserialize(cursor, end);
}

void resetStatus(StatusChain& status) noexcept {
    status.clearChain();
    status.setCode(StatusChain::kUnset);
}

int32_t mergeStatusCodes(int32_t first, int32_t second) noexcept {
    // (0, 7) gives 7, (7, -2) gives -2, and (-2, -3) stays -2, where StatusChain::merge would take
    // the later error.
    return first == 0 || (first > 0 && second < 0) ? second : first;
}

}  // namespace ox::zud
