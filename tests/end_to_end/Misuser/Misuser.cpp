// A VAV service whose ZELs misuse the engine and the host's memory manager, which a host must
// report when it stops: one asks for a terminal that it does not have, one leaves a handle live,
// and one frees a handle twice.

#include "engine/ZEL.h"
#include "zud/kz/HostMemory.h"

void ListZELs(std::vector<kzengine::ZEL>& zels) {
    const auto strays = [](kzengine::Call& call) { call["missing"].set(1.0); };
    const auto leaks = [](kzengine::Call&) { DSNewHClr(4); };
    const auto freesTwice = [](kzengine::Call&) {
        void** const handle = DSNewHClr(4);
        DSDisposeHandle(handle);
        DSDisposeHandle(handle);
    };
    const kzengine::Type number = kzengine::Type::of<double>();
    zels = {{"Stray", 1, {{"out", 0, number}}, strays},
            {"Leak", 2, {{"out", 0, number}}, leaks},
            {"Twice", 3, {{"out", 0, number}}, freesTwice}};
}
