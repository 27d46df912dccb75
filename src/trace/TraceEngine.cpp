/*
 * Fetches an engine interface from the shared library, trying the shared directory first and the
 * bare library name second. One template serves both interfaces, which differ in type and id.
 */
#include "trace/TraceEngine.h"

#include "zud/osdep/Path.h"
#include "zud/osdep/SharedDirectory.h"

namespace ox::traceengine {
namespace {

using namespace zud;
using namespace zud::osdep;

constexpr wchar_t kLibraryName[] = L"ox_traceengine";

template <class Interface>
void load(LoadedInterface<Interface>& out, StatusChain& status) {
    const GetInterfaceFunc<Interface> getInterface(Interface::kInterfaceId, status,
                                                   L"GetInterface");
    const String directory = joinPath(getSharedDirectory(), L"traceengine");
    LoadSharedLibrary(joinPath(directory, kLibraryName), getInterface, out);
    if (status.isNotError()) return;

    // Clears the first failure, so the caller sees only the outcome of the second attempt.
    resetStatus(status);
    LoadSharedLibrary(kLibraryName, getInterface, out);
}

}  // namespace

void loadTraceEngine(LoadedTraceEngine& engine, bool loadV1, StatusChain& status) {
    LoadedInterface<ITraceEngineV1> older;
    if (loadV1) {
        // A status of its own keeps a failure here from the caller; the current interface is
        // loaded either way.
        StatusChain olderStatus;
        load(older, olderStatus);
        if (older.isLoaded()) older->start();
    }
    load(engine, status);
}

}  // namespace ox::traceengine
