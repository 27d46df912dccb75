#include "engine/Control.h"

// Each copy of this library that is loaded, and each program that links it, is an engine of its
// own.

extern "C" KZENGINE_API const ws::bridge::CInterfaceFunctionTable* GetCInterfaceFunctionTable() {
    static const kzengine::EngineOfLibrary engine;
    return engine.table();
}
