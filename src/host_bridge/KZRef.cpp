#include "host_bridge/KZRef.h"

#include "host_bridge/RuntimeRegistry.h"

namespace ws::bridge {
namespace {

const char* versionOf(const RuntimeLib* runtime) {
    return runtime != nullptr ? runtime->version : nullptr;
}

}  // namespace

KZRef::KZRef(const char* version, LoadMode loadMode, bool contextFlag, const char* file,
             const char* configPath, bool latest)
    : loadMode_(loadMode), contextFlag_(contextFlag) {
    cint_ = GetCIntFunctions(version, loadMode, file, configPath, &runtimeHandle_, latest);
    if (cint_ == nullptr) status_ = errors::kBadArgument;
}

KZRef::KZRef(const KZRef* parent)
    : KZRef(versionOf(parent->GetRuntimeLib()), parent->loadMode_, parent->contextFlag_, nullptr,
            nullptr, /*latest=*/false) {}

KZRef::~KZRef() {
    ReleaseCIntFunctions(cint_);
}

const RuntimeLib* KZRef::GetRuntimeLib() const {
    return FindRuntimeLib(cint_);
}

}  // namespace ws::bridge
