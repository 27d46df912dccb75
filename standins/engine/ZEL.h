#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Value.h"

// How a test or a service gives the stand-in engine something to run:
//
//     define({.name = "Twice",
//             .checksum = 7,
//             .terminals = {{"x", 0, Type::of<int32_t>()}, {"y", 1, Type::of<int32_t>()}},
//             .body = [](Call& call) { call["y"].set(2 * call["x"].get<int32_t>()); }});
//
// A VAV's name or path stands for the ZEL that is called like its last component, with or without
// the extension. When none is defined, the rest of the path is taken for a module of ZELs: opening
// "/srv/maths/zels.so/Twice.vav" loads "/srv/maths/zels.so" and asks its ListZELs.

namespace kzengine {

class VAV;

struct Terminal {
    std::string name;
    uint8_t connector;
    Type type;
    /// Sets the default, which the terminal of each new reference starts with. Without one: zero.
    std::function<void(Value)> setDefault = nullptr;
};

/// One run of a ZEL. Its terminals keep their values from one run to the next on a reference.
class KZENGINE_API Call {
public:
    explicit Call(VAV& vav) : vav_(vav) {}

    Value operator[](std::string_view terminal) const;

    /// Whether a numeric terminal is non-zero. Unlike a Value, this may be used on a terminal that
    /// the runtime writes during the run.
    bool isTrue(std::string_view terminal) const;

    /// An abort cannot end a C++ function, so a body that runs for long must look out for one. The
    /// call then gives kAborted.
    bool isAborted() const;
    bool waitForAbort(std::chrono::milliseconds limit = std::chrono::hours(1)) const;

    /// Returns when the terminal is true or the call is aborted.
    void waitForStop(std::string_view terminal = "Stop") const;

    /// Makes the call give this engine code. So does an exception that leaves the body:
    /// kMemoryFull for std::bad_alloc, kGenericError for any other.
    void fail(int32_t code) { result_ = code; }
    int32_t result() const { return result_; }

private:
    VAV& vav_;
    int32_t result_ = 0;
};

struct ZEL {
    std::string name;
    int32_t checksum = 0;
    std::vector<Terminal> terminals = {};
    /// Runs on the caller's thread, on several at once for several references. May be empty.
    std::function<void(Call&)> body = nullptr;
    /// What the engine answers when asked for the version of the ZEL's file.
    std::string fileVersion = "17.0";
};

/// Replaces a ZEL of the same name for the references opened from now on.
KZENGINE_API void define(ZEL zel);

}  // namespace kzengine

/// What a module of ZELs defines. A module stays loaded until the process ends.
extern "C" KZENGINE_API void ListZELs(std::vector<kzengine::ZEL>& zels);
