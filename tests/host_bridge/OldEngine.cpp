// An engine library from before the table getter had its present name.

#include "engine/Control.h"

namespace {

constinit kzengine::EngineOfLibrary engine;

[[gnu::destructor]] void unloadEngineOfLibrary() {
    engine.unload();
}

}  // namespace

extern "C" KZENGINE_API const ws::bridge::CInterfaceFunctionTable* GetCIntVAVServerFuncs() {
    return engine.table();
}
