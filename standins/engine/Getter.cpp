#include <type_traits>

#include "engine/Control.h"

// Each copy of this library that is loaded, and each program that links it, is an engine of its
// own.

namespace {

constinit kzengine::EngineOfLibrary engine;
static_assert(std::is_trivially_destructible_v<kzengine::EngineOfLibrary>);

[[gnu::destructor]] void unloadEngineOfLibrary() {
    engine.unload();
}

}  // namespace

extern "C" KZENGINE_API const ws::bridge::CInterfaceFunctionTable* GetCInterfaceFunctionTable() {
    return engine.table();
}
