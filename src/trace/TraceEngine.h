#pragma once

#include <cstdint>

#include "zud/StatusChain.h"
#include "zud/String.h"
#include "zud/osdep/LoadedInterface.h"

namespace ox::traceengine {

class LoggingBlock;

/// The optional library that takes the trace lines. Any thread may call it at any time. The order
/// of these functions is its binary interface.
class ITraceEngine {
public:
    static constexpr uint32_t kInterfaceId = 2000;

    virtual void addRef() = 0;
    virtual void release() = 0;

    /// Takes back a block that getBlock gave out, filled.
    virtual void submitBlock(LoggingBlock* block) = 0;
    /// A block for this line, or null.
    virtual LoggingBlock* getBlock(const char* line) = 0;

    virtual bool showTagNames() = 0;
    /// Where the loggers' .cfg files are.
    virtual void getConfigDirectory(zud::String& directory) = 0;

    /// A line was dropped because getBlock gave null.
    virtual void reportNoBlock() = 0;

    /// The two values mean something to the engine alone.
    virtual void pass(uint32_t first, uint32_t second) = 0;

protected:
    ~ITraceEngine() = default;
};

/// An older interface of the same library.
class ITraceEngineV1 {
public:
    static constexpr uint32_t kInterfaceId = 1000;

    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual void start() = 0;

protected:
    ~ITraceEngineV1() = default;
};

using LoadedTraceEngine = zud::osdep::LoadedInterface<ITraceEngine>;

/// Looks for the engine in the shared directory and then on the dynamic loader's search path.
/// `status` is overwritten. With `loadV1`, the older interface is loaded and started first.
void loadTraceEngine(LoadedTraceEngine& engine, bool loadV1, zud::StatusChain& status);

}  // namespace ox::traceengine
