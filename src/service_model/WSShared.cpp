#include "service_model/WSShared.h"

#include <cerrno>
#include <memory>
#include <new>

#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/Mutex.h"

namespace ws::shared {
namespace {

using ox::zud::osdep::ScopedLock;

ox::zud::osdep::NamedMutex sharedInitMutex("dovivu_init mutex");

// Changed only under sharedInitMutex.
int32_t sharedUseCount = 0;
bool sharedModelStarted = false;  // the logger and sharedOptions both exist
std::unique_ptr<Options> sharedOptions;

void stopModel() noexcept {
    sharedTraceLogger.reset();
    sharedModelStarted = false;
    sharedOptions.reset();
}

void startModel(StatusChain& status) {
    ox::zud::ScopeExit undo(stopModel);
    sharedTraceLogger.reset(std::make_unique<ox::traceengine::MyTraceLogger>("dovivu", false));
    sharedOptions = std::make_unique<Options>(status);
    sharedModelStarted = true;
    undo.dismiss();
}

}  // namespace

void InitWSShared(StatusChain& status) {
    const ScopedLock lock(sharedInitMutex);
    try {
        if (!sharedModelStarted) startModel(status);
        ++sharedUseCount;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        status.setCode(codes::kModelUnavailable);
    }
}

void ReleaseWSShared() noexcept {
    const ScopedLock lock(sharedInitMutex);
    if (sharedUseCount > 0 && --sharedUseCount == 0) stopModel();
}

Options* GetOptions(StatusChain& status) {
    if (status.isError()) return nullptr;
    if (sharedOptions == nullptr) status.setCode(codes::kModelUnavailable);
    return sharedOptions.get();
}

}  // namespace ws::shared
