#include "host_bridge/AppRef.h"

#include <iterator>

#include "host_bridge/EngineValues.h"

namespace ws::bridge {
namespace {

constexpr RefnumRef::Members kAppMembers{
    &KZCIntFunctions::GetAppProperty, &KZCIntFunctions::SetAppProperty,
    &KZCIntFunctions::InvokeAppMethod, &KZCIntFunctions::GetAppPropertyType,
    &KZCIntFunctions::GetAppMethodArgType};

constexpr const char* kLocalMachine = nullptr;
constexpr uint32_t kDefaultPort = 3363;
constexpr int32_t kNoTimeout = -1;

uint32_t engineContextFlags(uint32_t flags) {
    constexpr uint32_t kEngineFlagA = 0x40000;
    constexpr uint32_t kEngineFlagB = 0x200000;

    uint32_t engineFlags = flags & ~(kContextFlagA | kContextFlagB);
    if ((flags & kContextFlagA) != 0) engineFlags |= kEngineFlagA;
    if ((flags & kContextFlagB) != 0) engineFlags |= kEngineFlagB;
    return engineFlags;
}

}  // namespace

AppRef::AppRef(Refnum refnum, const char* version, LoadMode loadMode, const char* file)
    : RefnumRef(kAppMembers, version, loadMode, /*contextFlag=*/false, file, nullptr,
                /*latest=*/false),
      ownsRefnum_(false) {
    adopt(refnum);
}

AppRef::AppRef(Refnum refnum) : AppRef(refnum, nullptr, LoadMode::kByFile, nullptr) {}

AppRef::AppRef(const KZRef& sibling, Refnum refnum, bool ownsRefnum)
    : RefnumRef(kAppMembers, &sibling), ownsRefnum_(ownsRefnum) {
    adopt(refnum);
}

AppRef::AppRef(int32_t& statusOut, const char* machine, uint32_t port, int32_t timeout)
    : AppRef(nullptr, statusOut, machine, port, timeout, LoadMode::kByFile, nullptr, 0, 0,
             nullptr) {}

AppRef::AppRef(const char* version, int32_t& statusOut, const char* machine, uint32_t port,
               int32_t timeout, LoadMode loadMode, const char* file, Word a, Word b,
               const char* configPath)
    : RefnumRef(kAppMembers, version, loadMode, /*contextFlag=*/false, file, configPath,
                /*latest=*/false) {
    if (machine == nullptr) recordStatus(errors::kBadArgument);
    statusOut = finishConstruction(Open(machine, port, timeout, Context(), a, b));
}

AppRef::AppRef(int32_t& statusOut, OpenMode openMode, const char* name, const char* path,
               uint32_t flags)
    : AppRef(nullptr, statusOut, openMode, name, path, flags, LoadMode::kByFile, nullptr, 0, 0,
             nullptr, /*latest=*/false) {}

AppRef::AppRef(const char* version, int32_t& statusOut, OpenMode openMode, const char* name,
               const char* path, uint32_t flags, LoadMode loadMode, const char* file, Word a,
               Word b, const char* configPath, bool latest)
    : RefnumRef(kAppMembers, version, loadMode, /*contextFlag=*/true, file, configPath, latest) {
    const Context context{openMode, name, path, flags};
    statusOut = finishConstruction(Open(kLocalMachine, kDefaultPort, kNoTimeout, context, a, b));
}

AppRef::~AppRef() {
    if (ownsRefnum_ && IsValid()) cint().CloseAppRef(&refnum_);
}

int32_t AppRef::Open(const char* machine, uint32_t port, int32_t timeout, const Context& context,
                     Word a, Word b) {
    if (status() != errors::kNone) return status();
    if (const int32_t code = cint().OpenAppRef(machine, port, timeout, &refnum_, GetErrorBuffer()))
        return code;
    if (const int32_t code = enterContext(context)) return code;
    if (a != 0 && b != 0 && IsValid()) KZCIntFunctions80(table()).AppEntry60(refnum_, a, b);
    return errors::kNone;
}

int32_t AppRef::enterContext(const Context& context) {
    switch (context.openMode) {
        case OpenMode::kAttach: return OpenContextByName(context.name);
        case OpenMode::kAttachOrCreate:
            if (OpenContextByName(context.name) == errors::kNone) return errors::kNone;
            [[fallthrough]];
        case OpenMode::kCreate: return OpenContext(context.name, context.path, context.flags);
        default: return errors::kNone;
    }
}

int32_t AppRef::OpenContextByName(const char* name) {
    Refnum context = 0;
    ScopedString nameHandle(cint());
    int32_t code = nameHandle.assign(name);
    if (code == errors::kNone) {
        void* arguments[] = {&context, nameHandle.address()};
        code = cint().InvokeAppMethod(refnum_, kAppAttachContextMethod, std::size(arguments),
                                      arguments, GetErrorBuffer());
    }
    replaceRefnum(code == errors::kNone ? context : 0);
    return code;
}

int32_t AppRef::OpenContext(const char* name, const char* path, uint32_t flags) {
    Refnum context = 0;
    ScopedString nameHandle(cint());
    ScopedPath pathValue(cint());
    int32_t code = nameHandle.assign(name);
    if (code == errors::kNone) code = pathValue.assign(path);
    if (code == errors::kNone) {
        uint32_t engineFlags = engineContextFlags(flags);
        uint8_t yes = 1;
        void* arguments[] = {&context, nameHandle.address(), pathValue.address(), &engineFlags,
                             &yes};
        code = cint().InvokeAppMethod(refnum_, kAppCreateContextMethod, std::size(arguments),
                                      arguments, GetErrorBuffer());
    }
    replaceRefnum(code == errors::kNone ? context : 0);
    return code;
}

void AppRef::replaceRefnum(Refnum refnum) {
    if (IsValid()) cint().CloseAppRef(&refnum_);
    refnum_ = refnum;
}

}  // namespace ws::bridge
