#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/Control.h"
#include "engine/VAV.h"
#include "host_bridge/CInterfaceFunctionTable.h"

// The entries that deal with engine instances and refnums, with the table's signatures. They may
// throw std::bad_alloc, and then leave nothing behind.

namespace kzengine::references {

using namespace ws::bridge;

enum class Kind { kNone, kInstance, kApp, kVAV, kProject, kProjectItem };

struct Reference {
    explicit operator bool() const { return kind != Kind::kNone; }

    Kind kind = Kind::kNone;
    std::shared_ptr<Context> context = nullptr;
    std::shared_ptr<VAV> vav = nullptr;
    int32_t label = 0;  // of a project or an item
};

/// The refnums of one engine. Numbers are never given out twice, so one in the range that is not
/// live has been closed.
struct Registry {
    explicit Registry(Refnum firstRefnum) : first(firstRefnum), next(firstRefnum) {}

    Refnum unusedRefnum() {
        const std::lock_guard lock(mutex);
        return next;
    }
    bool isEmpty() {
        const std::lock_guard lock(mutex);
        return live.empty();
    }

    std::mutex mutex;  // guards all of this and the properties of every Context of the engine
    std::map<Refnum, Reference> live;
    const Refnum first;
    Refnum next;
    Context mainContext;
};

/// Follows every call of a status entry, the failed ones among them, with the refnum it was given
/// (0 for none), its property or method and its result.
void noteCall(size_t entry, Refnum refnum, uint32_t propertyOrMethod, int32_t result) noexcept;

int32_t openEngine(EngineInstance* instance, int32_t, int32_t);
int32_t openConfiguredEngine(EngineInstance* instance, int32_t, int32_t, const char* configPath);
int32_t startEngine(EngineInstance instance);
int32_t closeEngine(EngineInstance instance);

/// Every machine is this one.
int32_t openApp(const char*, uint32_t, int32_t, Refnum* app, char*);
int32_t checkApp(Refnum app, Word, Word);
entries::Close closeApp;
entries::GetProperty getAppProperty;
entries::SetProperty setAppProperty;
entries::InvokeMethod invokeAppMethod;
/// Of a property of a live refnum of that kind; null for any other refnum.
template <Kind kKind>
TypeDescriptor propertyType(Refnum refnum, PropertyId property);
entries::GetMethodArgType methodArgType;

entries::OpenVAV openVAV;
entries::Close closeVAV;
entries::GetProperty getVAVProperty;
entries::InvokeMethod invokeVAVMethod;
int32_t prepareVAV(Refnum vav, TerminalSlot** slots, ConnTypeHandle* connType, char*);
int32_t unprepareVAV(Refnum vav, char*);
int32_t preCallVAV(Refnum vav);
entries::RunVAV callVAV;
int32_t prepareClassInput(Refnum vav, ObjectHandle* object);

/// Every path is a project, with a context named like it.
int32_t openProject(Refnum app, const char* path, Refnum* project, Refnum* projectApp, char*);
int32_t closeProject(Refnum* project, Refnum* projectApp);
entries::Close closeProjectItem;

/// For projects and for their items, which differ only in the kind of their refnums.
template <Kind kKind>
struct ProjectEntries {
    static entries::GetProperty getProperty;
    static entries::SetProperty setProperty;
    static entries::InvokeMethod invokeMethod;
    static entries::GetMethodArgType methodArgType;
};

}  // namespace kzengine::references
