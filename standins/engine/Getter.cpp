#include "engine/Control.h"

extern "C" KZENGINE_API const ws::bridge::CInterfaceFunctionTable* GetCInterfaceFunctionTable() {
    return kzengine::table();
}
