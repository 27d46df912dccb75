// A VAV service whose one ZEL asks for a terminal that it does not have: a misuse of the engine,
// which a host must report when it stops.

#include "engine/ZEL.h"

void ListZELs(std::vector<kzengine::ZEL>& zels) {
    const auto strays = [](kzengine::Call& call) { call["missing"].set(1.0); };
    zels = {{"Stray", 1, {{"out", 0, kzengine::Type::of<double>()}}, strays}};
}
