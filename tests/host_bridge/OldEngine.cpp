// An engine library from before the table getter had its present name.

#include "engine/Control.h"

extern "C" KZENGINE_API const ws::bridge::CInterfaceFunctionTable* GetCIntVAVServerFuncs() {
    return kzengine::table();
}
