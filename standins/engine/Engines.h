#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/References.h"

// Every engine library that is loaded, and the engine of a host program, is an engine of its own:
// a call-in table, a version and refnums of its own. The engines share the ZELs, the class objects
// and the host's memory manager.

namespace kzengine {

using ws::bridge::CInterfaceFunctionTable;
using ws::bridge::Refnum;
using ws::bridge::Word;

inline constexpr size_t kEngineSlots = 8;

/// The top byte of a refnum names the slot of its engine. Refnums are never given out twice in a
/// slot.
inline constexpr ws::bridge::Refnum kSlotMark = 0x1000000;

/// One engine, from the load of its library on. It outlives the library, so that what it left
/// behind can be counted.
struct Engine {
    Engine(CInterfaceFunctionTable& engineTable, ws::bridge::Refnum firstRefnum)
        : table(engineTable), registry(firstRefnum) {}

    CInterfaceFunctionTable& table;  // its own, whose entries are misuses once it is unloaded
    references::Registry registry;
};

/// Makes the engine of a slot the one whose entry runs on this thread, for as long as it lives.
class EngineScope {
public:
    explicit EngineScope(size_t slot);
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
    ~EngineScope();

    Engine& engine() const { return *engine_; }

private:
    Engine* engine_;
    Engine* outer_;
};

/// That engine. Only an entry calls this.
Engine& currentEngine();

/// In the order of their loading, those that are unloaded too.
void forEachEngine(const std::function<void(Engine&)>& visit);

/// The engine loaded in the table, or null.
Engine* engineOf(const CInterfaceFunctionTable* table);

/// Forgets the unloaded engines that left nothing behind.
void forgetUnloadedEngines();

// Table.cpp

/// Points the table's words at the entries of the engine in that slot.
void fillTable(size_t slot, CInterfaceFunctionTable& table);

/// Points the words of an unloaded engine's table at entries that report their call as a misuse and
/// fail it. The version stays.
void killTable(CInterfaceFunctionTable& table);

}  // namespace kzengine
