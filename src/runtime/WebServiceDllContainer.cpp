#include "runtime/WebServiceDllContainer.h"

#include <algorithm>
#include <string_view>

#include "runtime/CatchAll.h"
#include "service_model/Loggers.h"
#include "service_model/StatusCodes.h"
#include "service_model/VAVInfo.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/Path.h"

namespace ws::runtime {

namespace osdep = ox::zud::osdep;

namespace {

constexpr const auto& kCalls = tags::kDllContainerCalls;
constexpr uint32_t kIdleWaitSliceMilliseconds = 10000;

/// How an entry of a library is named, and what its absence means.
struct EntryName {
    const wchar_t* suffix;
    const char* missingText;
    int32_t missingCode;
};

constexpr EntryName kRun{L"Run", "Cannot find run function in shared library.\n",
                         codes::kNoRunEntry};
constexpr EntryName kInit{L"Init", "Cannot find init function in shared library.\n",
                          codes::kNoInitEntry};
constexpr EntryName kPause{L"Pause", "Cannot find pause function in shared library.\n",
                           codes::kNoPauseEntry};
constexpr EntryName kResume{L"Resume", "Cannot find resume function in shared library.\n",
                            codes::kNoResumeEntry};
constexpr EntryName kFinalize{L"Finalize", "Cannot find finalize function in shared library.\n",
                              codes::kNoFinalizeEntry};
constexpr EntryName kSetSysAdminManager{
    L"SetSysAdminManager", "Cannot find SetSysAdminManager function in shared library.\n",
    codes::kNoSysAdminEntry};

bool isAbsoluteLibraryPath(const String& path) {
    return osdep::isAbsolutePath(path);
}

/// Whether the path has a ".." element, through which it could reach outside the service
/// directory.
bool climbsOutOfServiceDirectory(const String& path) {
    const std::wstring_view text = path.view();
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(L'/', start), text.size());
        if (text.substr(start, end - start) == L"..") return true;
        start = end + 1;
    }
    return false;
}

bool enteredWithError(const FunctionTraceGuard& trace, const StatusChain& status) {
    if (status.isNotError()) return false;
    TRACE_MESSAGE(tags::kDllContainer, trace.where(), "Error set on function entry.\n");
    return true;
}

/// Null with an error in the status.
template <class Entry>
Entry findEntry(const osdep::SharedLibrary& library, const String& serviceName,
                const EntryName& name, const char* where, StatusChain& status) {
    if (status.isError()) return nullptr;
    void* symbol = library.getSymbol(String(serviceName, name.suffix), /*noThrow=*/true);
    if (symbol == nullptr) {
        TRACE_MESSAGE(tags::kDllContainer, where, "%s", name.missingText);
        status.setCode(name.missingCode);
    }
    return reinterpret_cast<Entry>(symbol);
}

}  // namespace

WebServiceDllContainer::WebServiceDllContainer(const String& libraryPath,
                                               const String& serviceDirectory,
                                               const String& serviceName, bool protectedMode,
                                               StatusChain& status)
    : protectedMode_(protectedMode) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::WebServiceDllContainer");
    if (enteredWithError(trace, status)) return;
    // A service's library lies in its own directory, or else on the loader's search path.
    if (isAbsoluteLibraryPath(libraryPath) || climbsOutOfServiceDirectory(libraryPath)) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Absolute paths to web service library is not supported.\n");
        status.setCode(codes::kCannotLoadLibrary);
        return;
    }

    LoadDll(osdep::joinPath(serviceDirectory, libraryPath), status);
    if (status.code() == codes::kCannotLoadLibrary) {
        status.clear();
        LoadDll(osdep::fileName(libraryPath), status);
    }
    LoadFnPtrs(serviceName, status);
}

WebServiceDllContainer::~WebServiceDllContainer() {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::~WebServiceDllContainer");
    callsInFlight_.close();
    while (!waitIdle(kIdleWaitSliceMilliseconds)) continue;
    library_.reset();
}

void WebServiceDllContainer::LoadDll(const String& path, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::LoadDll");
    if (enteredWithError(trace, status)) return;
    try {
        library_ = std::make_unique<osdep::SharedLibrary>(path, /*unloadOnDestroy=*/true, false);
        if (library_->isLoaded()) return;
        TRACE_MESSAGE(tags::kDllContainer, trace.where(), "Error loading shared library.\n");
        status.setCode(codes::kCannotLoadLibrary);
    } catch (const std::bad_alloc&) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Error loading shared library %s: Exception bad_alloc caught",
                    ANSIString(path).c_str());
        status.setCode(codes::kOutOfMemory);
    } catch (const osdep::OSException&) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "Error loading shared library %s: Excepton OSException caught",
                    ANSIString(path).c_str());
        status.setCode(codes::kSystemError);
    } catch (const std::exception&) {
        TRACE_ERROR(runtimeTraceLogger, trace.where(),
                    "isLoaded: Exception is not explicitly handled.");
        status.setCode(codes::kSystemError);
    }
}

void WebServiceDllContainer::LoadFnPtrs(const String& serviceName, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::LoadFnPtrs");
    if (enteredWithError(trace, status)) return;
    run_ = findEntry<RunEntry>(*library_, serviceName, kRun, trace.where(), status);
    init_ = findEntry<StateEntry>(*library_, serviceName, kInit, trace.where(), status);
    pause_ = findEntry<StateEntry>(*library_, serviceName, kPause, trace.where(), status);
    resume_ = findEntry<StateEntry>(*library_, serviceName, kResume, trace.where(), status);
    finalize_ = findEntry<StateEntry>(*library_, serviceName, kFinalize, trace.where(), status);
}

template <class Entry, class... Arguments>
void WebServiceDllContainer::callProtected(const char* operation, StatusChain& status, Entry entry,
                                           Arguments... arguments) {
    if (!protectedMode_) {
        entry(arguments...);
        return;
    }
    catchAllButCancellation([&] { entry(arguments...); },
                            [&] {
                                status.setCode(codes::kUnexpectedException);
                                TraceException(operation);
                            });
}

void WebServiceDllContainer::TraceException(const char* operation) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::TraceException");
    TRACE_ERROR(runtimeTraceLogger, trace.where(),
                "Exception caught during protected operation [%s]", operation);
}

void WebServiceDllContainer::Init(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::Init");
    if (status.isNotError()) callProtected("Init", status, init_);
}

void WebServiceDllContainer::Pause(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::Pause");
    if (!enteredWithError(trace, status)) callProtected("Pause", status, pause_);
}

void WebServiceDllContainer::Resume(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::Resume");
    if (!enteredWithError(trace, status)) callProtected("Resume", status, resume_);
}

void WebServiceDllContainer::Finalize(StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::Finalize");
    if (status.isNotError()) callProtected("Finalize", status, finalize_);
}

void WebServiceDllContainer::Run(shared::VAVInfo* vav, uint32_t requestId, StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::Run");
    if (status.isError()) return;
    if (!enterCall()) {
        status.setCode(codes::kUnknownService);
        return;
    }
    const ox::zud::ScopeExit leave([this] { leaveCall(); });
    callProtected("Run", status, run_, vav, requestId);
}

void WebServiceDllContainer::LoadSetSysAdminManagerFnPtr(const String& serviceName,
                                                         oxws::SysAdminManager* manager,
                                                         StatusChain& status) {
    const FunctionTraceGuard trace(kCalls, "WebServiceDllContainer::LoadSetSysAdminManagerFnPtr");
    if (enteredWithError(trace, status)) return;
    const auto entry = findEntry<void (*)(oxws::SysAdminManager*)>(
        *library_, serviceName, kSetSysAdminManager, trace.where(), status);
    if (entry != nullptr) entry(manager);
}

}  // namespace ws::runtime
