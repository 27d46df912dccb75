#include "engine/MemoryManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/Countdown.h"
#include "engine/Handles.h"

namespace kzengine {
namespace {

/// What a handle points to.
struct Master {
    void* block;
    size_t size;
    Master* next;  // in its bucket of LiveHandles
};

/// The set of live handles. It knows a handle by its address alone, so it can be asked about a
/// freed one, and it allocates nothing.
class LiveHandles {
public:
    void insert(Master* master) {
        const std::lock_guard lock(mutexOf(master));
        Master*& head = buckets_[bucketOf(master)];
        master->next = head;
        head = master;
        count_.fetch_add(1, std::memory_order_relaxed);
    }

    bool contains(const void* handle) {
        const std::lock_guard lock(mutexOf(handle));
        return *linkTo(handle) != nullptr;
    }

    bool erase(const void* handle) {
        const std::lock_guard lock(mutexOf(handle));
        Master** link = linkTo(handle);
        if (*link == nullptr) return false;
        *link = (*link)->next;
        count_.fetch_sub(1, std::memory_order_relaxed);
        return true;
    }

    size_t size() const { return count_.load(); }

private:
    static constexpr size_t kBuckets = 32749;  // a prime, since addresses come in regular steps

    static size_t bucketOf(const void* handle) {
        return reinterpret_cast<uintptr_t>(handle) % kBuckets;
    }
    std::mutex& mutexOf(const void* handle) { return mutexes_[bucketOf(handle) % mutexes_.size()]; }

    Master** linkTo(const void* handle) {
        Master** link = &buckets_[bucketOf(handle)];
        while (*link != nullptr && *link != handle) link = &(*link)->next;
        return link;
    }

    std::array<std::mutex, 64> mutexes_;
    std::array<Master*, kBuckets> buckets_{};  // each guarded by its mutexOf()
    std::atomic<size_t> count_ = 0;
};

constinit LiveHandles live;
constinit std::atomic<size_t> badUses = 0;
constinit Countdown failingAllocation;
constinit Countdown failingDisposal;

void* newBlock(size_t size) {
    return failingAllocation.tick() ? nullptr : std::calloc(1, std::max<size_t>(size, 1));
}

int32_t refuseBadHandle() {
    ++badUses;
    return kBadArgument;
}

}  // namespace

namespace memory {

size_t liveHandles() {
    return live.size();
}

size_t badHandleUses() {
    return badUses;
}

size_t blockSize(const void* handle) {
    return live.contains(handle) ? static_cast<const Master*>(handle)->size : 0;
}

void failNthAllocation(size_t n) {
    failingAllocation.start(n);
}

bool failurePending() {
    return failingAllocation.isRunning();
}

void failNthDisposal(size_t n) {
    failingDisposal.start(n);
}

void reset() {
    failingAllocation.start(0);
    failingDisposal.start(0);
    badUses = 0;
}

}  // namespace memory
}  // namespace kzengine

using namespace kzengine;

Handle DSNewHClr(uint32_t size) {
    void* block = newBlock(size);
    if (block == nullptr) return nullptr;
    auto* master = static_cast<Master*>(std::malloc(sizeof(Master)));
    if (master == nullptr) {
        std::free(block);
        return nullptr;
    }
    *master = {block, size, nullptr};
    live.insert(master);
    return &master->block;
}

int32_t DSSetHSzClr(void* handle, uint32_t size) {
    if (!live.contains(handle)) return refuseBadHandle();
    void* block = newBlock(size);
    if (block == nullptr) return kMemoryFull;
    auto* master = static_cast<Master*>(handle);
    std::memcpy(block, master->block, std::min<size_t>(master->size, size));
    std::free(master->block);
    master->block = block;
    master->size = size;
    return 0;
}

int32_t DSDisposeHandle(void* handle) {
    if (handle == nullptr) return 0;
    if (failingDisposal.tick()) return kGenericError;
    if (!live.erase(handle)) return refuseBadHandle();
    std::free(static_cast<Master*>(handle)->block);
    std::free(handle);
    return 0;
}

int32_t NumericArrayResize(int32_t typeCode, int32_t dimensions, void* variable, uint32_t count) {
    if (typeCode != ox::zud::kz::kByteTypeCode || dimensions != 1 || variable == nullptr)
        return kBadArgument;
    return resizeBlock(*static_cast<Handle*>(variable), uint64_t{sizeof(int32_t)} + count);
}

int32_t GGetOneErrorCode(int32_t code, HostStringHandle* variable) {
    const std::string_view text = errorText(code);
    return !text.empty() && storeText(*variable, text) == 0 ? 1 : 0;
}
