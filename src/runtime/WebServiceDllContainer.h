#pragma once

#include <cstdint>
#include <memory>

#include "runtime/UseGate.h"
#include "service_model/Foundation.h"
#include "zud/Noncopyable.h"
#include "zud/osdep/SharedLibrary.h"

namespace ws::oxws {
class SysAdminManager;
}
namespace ws::shared {
class IZELInfo;
class VAVInfo;
}  // namespace ws::shared

namespace ws::runtime {

/// The shared library of a C service. Its entries have C linkage, and their names are that of the
/// service, as the descriptor spells it, with a suffix:
///
///     void <name>Run(ws::shared::IZELInfo* vav, uint32_t requestId);
///     void <name>Init();  // and Pause, Resume, Finalize
///     void <name>SetSysAdminManager(ws::oxws::SysAdminManager* manager);  // optional
///
/// Any number of threads may be in Run, beside one in any of the others. In protected mode an
/// exception from one of the five required entries becomes kUnexpectedException; otherwise it
/// passes to the caller. A thread that is cancelled inside an entry unwinds through the container
/// in both modes.
class WebServiceDllContainer : private ox::zud::Noncopyable {
public:
    /// `libraryPath` is relative to `serviceDirectory`. A library that is not there is looked for
    /// by its file name on the loader's search path.
    WebServiceDllContainer(const String& libraryPath, const String& serviceDirectory,
                           const String& serviceName, bool protectedMode, StatusChain& status);

    /// Waits without limit for the Run calls in flight, and then unloads the library.
    ~WebServiceDllContainer();

    void Init(StatusChain& status);
    void Pause(StatusChain& status);
    void Resume(StatusChain& status);
    void Finalize(StatusChain& status);
    void Run(shared::VAVInfo* vav, uint32_t requestId, StatusChain& status);

    /// Looks the entry up and calls it, never protected.
    void LoadSetSysAdminManagerFnPtr(const String& serviceName, oxws::SysAdminManager* manager,
                                     StatusChain& status);

private:
    using RunEntry = void (*)(shared::IZELInfo*, uint32_t);
    using StateEntry = void (*)();

    void LoadDll(const String& path, StatusChain& status);
    void LoadFnPtrs(const String& serviceName, StatusChain& status);

    bool enterCall() noexcept { return callsInFlight_.tryEnter(); }
    void leaveCall() noexcept { callsInFlight_.leave(); }
    bool waitIdle(uint32_t milliseconds) noexcept {
        return callsInFlight_.waitUntilEmpty(milliseconds);
    }

    /// Catches only in protected mode.
    template <class Entry, class... Arguments>
    void callProtected(const char* operation, StatusChain& status, Entry entry,
                       Arguments... arguments);
    static void TraceException(const char* operation);

    std::unique_ptr<ox::zud::osdep::SharedLibrary> library_;
    UseGate callsInFlight_;  // of Run
    const bool protectedMode_;
    RunEntry run_ = nullptr;
    StateEntry init_ = nullptr;
    StateEntry pause_ = nullptr;
    StateEntry resume_ = nullptr;
    StateEntry finalize_ = nullptr;
};

}  // namespace ws::runtime
