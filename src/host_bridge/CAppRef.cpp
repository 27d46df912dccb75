#include "host_bridge/CAppRef.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "host_bridge/CProjRef.h"
#include "host_bridge/CZELRef.h"
#include "host_bridge/EngineValues.h"
#include "service_model/TryCreate.h"
#include "zud/ScopeExit.h"

namespace ws::bridge {
namespace {

constexpr int32_t kSmallestVersionBuffer = sizeof "9.0";

/// The "12.5" of "12.5b". Nothing if the major number is not all digits.
std::optional<std::string_view> majorAndMinor(std::string_view version) {
    const auto endOfDigits = [&](size_t start) {
        return std::min(version.find_first_not_of("0123456789", start), version.size());
    };
    const size_t dot = endOfDigits(0);
    if (dot == version.size()) return version;
    if (version[dot] != '.') return std::nullopt;
    return version.substr(0, endOfDigits(dot + 1));
}

}  // namespace

Result CAppRef::CreateVAVRef(const char* path, const char* name, uint32_t options, bool prepare,
                             I_VAVRef** out, int32_t* err) {
    return openVAV(path, /*useOpenVAVRef=*/true, name, options, prepare, out, err);
}

Result CAppRef::CreateVAVRefByName(const char* path, const char* name, uint32_t options,
                                   bool prepare, I_VAVRef** out, int32_t* err) {
    return openVAV(path, /*useOpenVAVRef=*/false, name, options, prepare, out, err);
}

Result CAppRef::openVAV(const char* path, bool useOpenVAVRef, const char* name, uint32_t options,
                        bool prepare, I_VAVRef** out, int32_t* err) {
    if (path == nullptr || out == nullptr) return reportBadArgument(err);
    int32_t status = errors::kNone;
    return CZELRef::handOut(
        tryCreate<CZELRef>(*this, path, useOpenVAVRef, name, options, prepare, status), out, err);
}

Result CAppRef::CreateVAVRefFromRefnum(Refnum vav, bool reopenByPath, bool prepare, I_VAVRef** out,
                                       int32_t* err, const char* name, uint32_t options) {
    if (vav == 0 || out == nullptr) return reportBadArgument(err);
    *out = nullptr;
    const RefPtr<CAppRef> parent = ownerOf(vav);
    if (!parent) return reportOutOfMemory(err);
    int32_t status = errors::kNone;
    return CZELRef::handOut(
        tryCreate<CZELRef>(*parent, vav, reopenByPath, name, options, prepare, status), out, err);
}

RefPtr<CAppRef> CAppRef::ownerOf(Refnum vav) {
    const KZCIntFunctions functions(inner_.table());
    Refnum owner = 0;
    if (functions.GetVAVProperty(vav, kVAVOwningAppAttr, &owner, nullptr) != errors::kNone)
        return {};
    ox::zud::ScopeExit closeOwner([&] { functions.CloseAppRef(&owner); });

    const auto readName = [&](Refnum app, ScopedString& name) {
        return functions.GetAppProperty(app, kAppContextNameAttr, name.address(), nullptr) ==
               errors::kNone;
    };
    ScopedString ownerName(functions);
    ScopedString ownName(functions);
    if (!readName(owner, ownerName) || !readName(inner_.refnum(), ownName)) return {};
    if (ownerName.view() == ownName.view()) return RefPtr<CAppRef>::retain(this);

    auto other = tryCreate<CAppRef>(std::in_place, inner_, owner, /*ownsRefnum=*/true);
    if (other != nullptr) closeOwner.dismiss();
    return RefPtr<CAppRef>::retain(other.release());
}

Result CAppRef::GetVersionOfFile(const char* path, char* buffer, int32_t size, int32_t* err) {
    if (path == nullptr || *path == '\0' || buffer == nullptr || size < kSmallestVersionBuffer ||
        !IsValid()) {
        return reportBadArgument(err);
    }
    const KZCIntFunctions functions(inner_.table());
    ScopedString answer(functions);
    if (const int32_t code = askVersionOfFile(path, answer.address()))
        return reportEngineCode(code, err);

    const std::optional<std::string_view> version = majorAndMinor(answer.view());
    if (!version || version->size() >= static_cast<size_t>(size)) return reportBadArgument(err);
    buffer[version->copy(buffer, version->size())] = '\0';
    return reportEngineCode(errors::kNone, err);
}

int32_t CAppRef::askVersionOfFile(const char* path, HostStringHandle* version) {
    const KZCIntFunctions90 functions(inner_.table());
    ScopedPath file(functions);
    const int32_t code = functions.GetTableVersion() >= versions::kPathFromCString
                             ? functions.PathFromCString(path, file.address())
                             : file.assign(path);
    if (code != errors::kNone) return code;

    Word unused = 0;
    void* arguments[] = {version, file.address(), &unused};
    return inner_.InvokeMethod(kAppGetFileVersionMethod, std::size(arguments), arguments);
}

Result CAppRef::OpenProject(const char* path, I_ProjRef** out, int32_t* err) {
    if (path == nullptr || out == nullptr) return reportBadArgument(err);
    int32_t status = errors::kNone;
    return CProjRef::handOut(tryCreate<CProjRef>(inner_, path, status), out, err);
}

}  // namespace ws::bridge
