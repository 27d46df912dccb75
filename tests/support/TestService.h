#pragma once

#include <cstdint>
#include <string_view>

// The library of the tests' C services. Its entries do nothing but call back into the test.
//
// It serves the names "Alpha", "Beta" and "ROZUSysAdmin" in full. "Plain" lacks SetSysAdminManager,
// and "NoInit", "NoPause", "NoResume" and "NoFinalize" lack the entry they name and those after it.

namespace ws::oxws {
class SysAdminManager;
}
namespace ws::shared {
class IZELInfo;
}

namespace test {

struct ServiceCall {
    std::string_view service;
    std::string_view entry;  // "Run", "Init", ...
    ws::shared::IZELInfo* vav = nullptr;
    uint32_t requestId = 0;
    ws::oxws::SysAdminManager* sysAdminManager = nullptr;
};

}  // namespace test

/// The test program defines and exports this; see Host.
extern "C" __attribute__((visibility("default"))) void TestServiceCalled(
    const test::ServiceCall& call);
