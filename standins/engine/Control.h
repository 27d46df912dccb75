#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/MemoryManager.h"
#include "host_bridge/CInterfaceFunctionTable.h"

// How a test inspects and breaks the stand-in engine. Each engine library that is loaded, and the
// engine of a host program, is an engine of its own, with its own table and refnums; what is said
// here of "the engine" holds for all of them. Everything here is thread-safe.

namespace kzengine {

namespace entries = ws::bridge::entries;

inline constexpr int32_t kLatestTableVersion = 46;

// All that a project or one of its items has: an int32_t to read and write, 0 at first, and a
// method whose one argument receives the refnum of a new item.
inline constexpr ws::bridge::PropertyId kLabelAttr = 9100;
inline constexpr ws::bridge::MethodId kNewItemMethod = 9101;

/// Makes an engine for an engine library that is being loaded. Null when too many are loaded.
KZENGINE_API const ws::bridge::CInterfaceFunctionTable* loadEngine();

/// Its library is being unloaded. What the engine left behind is still counted; a call through its
/// table from now on is a misuse, and no later engine gets a table at the same address.
KZENGINE_API void unloadEngine(const ws::bridge::CInterfaceFunctionTable* table);

/// What the getter of an engine library keeps: an engine that lives as long as the library. It is
/// loaded by the first call of the getter that finds it (a load that throws is tried again) and
/// unloaded by the library's finaliser, which runs when the library is unloaded or, at exit, after
/// every atexit handler, so that the runtime can still close it then. It has nothing to destroy
/// itself, so that no atexit handler unloads it earlier.
class EngineOfLibrary {
public:
    constexpr EngineOfLibrary() = default;
    EngineOfLibrary(const EngineOfLibrary&) = delete;
    EngineOfLibrary& operator=(const EngineOfLibrary&) = delete;

    const ws::bridge::CInterfaceFunctionTable* table() {
        const std::lock_guard lock(mutex_);
        if (table_ == nullptr) table_ = loadEngine();
        return table_;
    }

    /// For the finaliser of the library.
    void unload() {
        const std::lock_guard lock(mutex_);
        if (table_ != nullptr) unloadEngine(std::exchange(table_, nullptr));
    }

private:
    std::mutex mutex_;
    const ws::bridge::CInterfaceFunctionTable* table_ = nullptr;  // guarded by mutex_
};

/// The first table version that has the entry, 1 for those of the first table and 0 for the later
/// entries that this engine does not know. Calling an entry through an older table is a misuse.
KZENGINE_API int32_t firstTableVersion(size_t entry);

/// Sets the version of every engine's table, and of the engines loaded from now on. Only while
/// nothing else uses the tables.
KZENGINE_API void setTableVersion(int32_t version);

/// Sets the version of the table of one loaded engine only. Throws std::invalid_argument for a
/// table in which no engine is loaded.
KZENGINE_API void setTableVersion(const ws::bridge::CInterfaceFunctionTable* engine,
                                  int32_t version);

/// Forgets the ZELs given to define(), the failures, the counts of calls, the misuses and the
/// unloaded engines that left nothing behind, and goes back to the latest table version. What is
/// live stays so.
KZENGINE_API void reset();

// Looking

/// The calls of one entry, `entries::kCallVAV`, or only those of them for one property or method,
/// `{entries::kGetVAVProperty, kVAVChecksumAttr}`.
struct Site {
    template <size_t N, class F>
    Site(ws::bridge::Entry<N, F>, std::optional<uint32_t> propertyOrMethod = std::nullopt)
        : entry(N), id(propertyOrMethod) {}

    size_t entry;
    std::optional<uint32_t> id;
};

/// Failed calls count too.
KZENGINE_API size_t callsOf(size_t entry);
template <size_t N, class F>
size_t callsOf(ws::bridge::Entry<N, F>) {
    return callsOf(N);
}
KZENGINE_API size_t totalCalls();

// In all engines, or in the engine loaded in that table.
KZENGINE_API size_t liveInstances();
KZENGINE_API size_t liveInstances(const ws::bridge::CInterfaceFunctionTable* engine);
KZENGINE_API size_t liveRefnums();
KZENGINE_API size_t liveRefnums(const ws::bridge::CInterfaceFunctionTable* engine);

/// References to class objects, those held by data and those lent to the runtime.
KZENGINE_API size_t liveObjects();

/// What the engine was asked that a correct caller never asks, such as using a refnum after its
/// close, closing a VAV that runs or releasing an object twice. A made-up refnum is only an error.
KZENGINE_API std::vector<std::string> misuses();

/// What the last instance of any engine was opened with; empty for none.
KZENGINE_API std::string configurationPath();

struct Context {
    std::string name;
    uint32_t flags = 0;
    bool unattended = false;
    bool debugServer = false;
};

/// The contexts that were created and are still referred to. The engine's main context is not
/// among them; its name is empty.
KZENGINE_API std::vector<Context> contexts();

struct OpenVAV {
    std::string path;  // or the name it was opened by
    std::string name;  // the name handle given to the open; empty for none
    std::string context;
    uint32_t options;
    bool prepared;
    bool running;
};

/// In the order of their opening.
KZENGINE_API std::vector<OpenVAV> openVAVs();

// Breaking
//
// A failed entry does nothing and gives the code, or null or "not numeric" if it gives a value.
// Those that close or dispose of something do so all the same, and CopyBytes cannot fail.

/// Fails every call at the site from now on. A code of 0 mends it again.
KZENGINE_API void fail(Site site, int32_t code = kGenericError);

/// Fails the n-th call from now, of whichever entry; 1 is the next and 0 none.
KZENGINE_API void failNthCall(size_t n, int32_t code = kGenericError);

/// Whether the call chosen by failNthCall is still to come.
KZENGINE_API bool failurePending();

/// The entry of that call, once it has come.
KZENGINE_API size_t failedEntry();

/// Takes back the objects lent to the runtime, for a test that has broken their release.
KZENGINE_API void dropLentObjects();

/// Keeps the next call at a site waiting, before it has had any effect. Later calls pass.
class KZENGINE_API Hold {
public:
    explicit Hold(Site site);
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

    /// False if no call has come after half a minute.
    [[nodiscard]] bool waitUntilReached() const;
    void release() noexcept;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kzengine
