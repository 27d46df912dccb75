#include "engine/ZEL.h"

void ListZELs(std::vector<kzengine::ZEL>& zels) {
    zels.push_back({.name = "Fail", .body = [](kzengine::Call& call) { call.fail(1234); }});
}
