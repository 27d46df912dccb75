#include "host_bridge/ProjRef.h"

namespace ws::bridge {
namespace {

constexpr RefnumRef::Members kProjectMembers{
    &KZCIntFunctions::GetProjectProperty, &KZCIntFunctions::SetProjectProperty,
    &KZCIntFunctions::InvokeProjectMethod, &KZCIntFunctions::GetProjectPropertyType,
    &KZCIntFunctions::GetProjectMethodArgType};

constexpr RefnumRef::Members kItemMembers{
    &KZCIntFunctions::GetProjectItemProperty, &KZCIntFunctions::SetProjectItemProperty,
    &KZCIntFunctions::InvokeProjectItemMethod, &KZCIntFunctions::GetProjectItemPropertyType,
    &KZCIntFunctions::GetProjectItemMethodArgType};

}  // namespace

ProjRef::ProjRef(const AppRef& app, const char* path, int32_t& statusOut)
    : RefnumRef(kProjectMembers, &app) {
    recordStatus(app.status());
    if (status() == errors::kNone) {
        recordStatus(KZCIntFunctions90(table()).OpenProject(app.refnum(), path, &refnum_,
                                                            &projAppRefnum_, GetErrorBuffer()));
    }
    statusOut = finishConstruction();
    if (statusOut != errors::kNone) projAppRefnum_ = 0;
}

ProjRef::~ProjRef() {
    if (IsValid() && projAppRefnum_ != 0)
        KZCIntFunctions90(table()).CloseProject(&refnum_, &projAppRefnum_);
}

ProjItemRef::ProjItemRef(const KZRef& parent, Refnum item, int32_t& statusOut)
    : RefnumRef(kItemMembers, &parent) {
    adopt(item);
    statusOut = finishConstruction(parent.status());
}

ProjItemRef::~ProjItemRef() {
    if (IsValid()) KZCIntFunctions90(table()).CloseProjectItem(&refnum_);
}

}  // namespace ws::bridge
