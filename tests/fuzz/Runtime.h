#pragma once

#include "fuzz/Target.h"
#include "runtime/WSRuntime.h"
#include "support/TempDirectory.h"
#include "support/TraceCapture.h"

namespace fuzz {

/// The started runtime. It has a trace engine, so that its error lines, which quote the input, are
/// put together too.
class Runtime {
public:
    static Runtime& instance() {
        static Runtime runtime;
        return runtime;
    }

    const test::TempDirectory& directory() const { return directory_; }

private:
    Runtime() {
        setenv("OX_TRACE_FILE", "/dev/null", 1);
        auto status = ox::zud::StatusChain::cleared();
        FUZZ_REQUIRE(ws::runtime::InitWSRuntime(status) != nullptr);
    }
    ~Runtime() { ws::runtime::ReleaseWSRuntime(); }

    test::TraceCapture trace_;
    test::TempDirectory directory_;
};

}  // namespace fuzz
