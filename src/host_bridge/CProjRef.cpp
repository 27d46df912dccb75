#include "host_bridge/CProjRef.h"

#include <utility>

#include "host_bridge/CAppRef.h"
#include "host_bridge/RuntimeLib.h"
#include "service_model/TryCreate.h"

namespace ws::bridge {

Result CProjRef::GetAppRef(I_AppRef** out) {
    if (out == nullptr) return results::kBadArgument;
    *out = nullptr;
    if (!cachedApp_) {
        // The refnum names an application of the engine that opened the project, so the
        // reference takes that engine's run-time: the host process's only on the development road.
        const RuntimeLib* runtime = inner_.GetRuntimeLib();
        auto app = tryCreate<CAppRef>(std::in_place, inner_.projAppRefnum(),
                                      runtime != nullptr ? runtime->version : nullptr,
                                      inner_.loadMode(), nullptr);
        const Result result = CAppRef::handOut(std::move(app), cachedApp_.out(), nullptr);
        if (result != results::kOk) return result;
    }
    cachedApp_->AddRef();
    *out = cachedApp_.get();
    return results::kOk;
}

Result CProjRef::CreateProjItemRef(Refnum item, I_ProjItemRef** out, int32_t* err) {
    if (out == nullptr) return reportBadArgument(err);
    int32_t status = errors::kNone;
    return CProjItemRef::handOut(tryCreate<CProjItemRef>(creator_, item, status), out, err);
}

}  // namespace ws::bridge
