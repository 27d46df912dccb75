// An engine library from before the table getter had its present name.

#include "engine/Control.h"

extern "C" KZENGINE_API const ws::bridge::CInterfaceFunctionTable* GetCIntVAVServerFuncs() {
    static const kzengine::EngineOfLibrary engine;
    return engine.table();
}
