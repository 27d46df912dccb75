#include "engine/References.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "engine/Control.h"
#include "engine/Engines.h"
#include "engine/Handles.h"
#include "engine/Internals.h"
#include "engine/VAV.h"
#include "zud/ScopeExit.h"

namespace kzengine {
namespace {

using namespace ws::bridge;
using references::Kind;
using references::Reference;
using references::Registry;

/// What the runtime opens every engine instance as.
constexpr int32_t kEngineKind = 2;

/// The refnums of the engine whose entry runs.
Registry& registry() {
    return currentEngine().registry;
}

struct Configuration {
    std::mutex mutex;
    std::string path;  // guarded by mutex
};

Reference mainApp() {
    return {Kind::kApp, {std::shared_ptr<void>(), &registry().mainContext}};
}

Refnum add(Reference reference) {
    const std::lock_guard lock(registry().mutex);
    registry().live.emplace(registry().next, std::move(reference));
    return registry().next++;
}

/// A made-up number, which bears no engine's mark, is not.
bool isOfAnotherEngine(Refnum refnum) {
    const Refnum mark = refnum / kSlotMark;
    return mark != 0 && mark <= kEngineSlots && mark != registry().first / kSlotMark;
}

/// Refnum 0 names nothing.
Reference find(Refnum refnum, Kind kind) {
    const std::lock_guard lock(registry().mutex);
    const auto found = registry().live.find(refnum);
    if (found != registry().live.end()) {
        if (found->second.kind == kind) return found->second;
        reportMisuse("a refnum was used as one of another kind");
    } else if (isOfAnotherEngine(refnum)) {
        reportMisuse("a refnum of another engine was used");
    } else if (refnum / kSlotMark == registry().first / kSlotMark && refnum < registry().next) {
        reportMisuse("a refnum was used after its close");
    }
    return {};
}

/// The engine in which this thread last failed to attach to a context by name, at whichever step:
/// making the name handle or the attach itself. An open goes on from there to create the context,
/// from the refnum that the attach left it: 0. That creation is the only use of refnum 0, so it
/// must be the next application method that the thread invokes.
thread_local const Registry* attachFailedIn = nullptr;

int32_t close(Refnum& refnum, Kind kind) {
    if (refnum == 0) return kBadRefnum;
    const Reference reference = find(refnum, kind);  // destroyed after the lock is gone
    if (!reference) return kBadRefnum;
    if (reference.vav && reference.vav->isRunning()) reportMisuse("a VAV was closed while it ran");
    const std::lock_guard lock(registry().mutex);
    if (registry().live.erase(std::exchange(refnum, 0)) == 0) {
        reportMisuse("a refnum was closed twice");
    }
    return 0;
}

size_t countIf(Registry& engine, bool isInstance) {
    const std::lock_guard lock(engine.mutex);
    size_t count = 0;
    for (const auto& [refnum, reference] : engine.live) {
        if ((reference.kind == Kind::kInstance) == isInstance) ++count;
    }
    return count;
}

size_t countIf(const CInterfaceFunctionTable* table, bool isInstance) {
    Engine* engine = engineOf(table);
    return engine == nullptr ? 0 : countIf(engine->registry, isInstance);
}

size_t countInAll(bool isInstance) {
    size_t count = 0;
    forEachEngine([&](Engine& engine) { count += countIf(engine.registry, isInstance); });
    return count;
}

/// Gives what `action` makes of the VAV's reference.
template <class Action>
int32_t withVAV(Refnum refnum, Action action) {
    const Reference reference = find(refnum, Kind::kVAV);
    return reference ? action(reference) : int32_t{kBadRefnum};
}

template <class T>
T& as(void* address) {
    return *static_cast<T*>(address);
}

/// Of a string or path argument, which may be missing.
std::string_view textAt(void* address) {
    return viewOfHandle(address == nullptr ? nullptr : as<HostStringHandle>(address));
}

int32_t storeNewText(void* variable, std::string_view text) {
    as<HostStringHandle>(variable) = nullptr;
    return storeText(as<HostStringHandle>(variable), text);
}

bool* switchOf(Context& context, PropertyId property) {
    if (property == kAppUnattendedAttr) return &context.unattended;
    return property == kAppDbgSrvrActiveAttr ? &context.debugServer : nullptr;
}

std::shared_ptr<Context> contextNamed(std::string_view name) {
    const std::lock_guard lock(registry().mutex);
    for (const auto& [refnum, reference] : registry().live) {
        if (reference.context && reference.context->name == name) return reference.context;
    }
    return nullptr;
}

/// Without a name, the application's own context is meant.
int32_t attachContext(const Reference& app, void** arguments) {
    if (as<Refnum>(arguments[0]) != 0) {
        reportMisuse("a context was attached to with a new refnum other than 0");
        return kBadArgument;
    }
    const std::string_view name = textAt(arguments[1]);
    std::shared_ptr<Context> context = name.empty() ? app.context : contextNamed(name);
    if (context == nullptr) return kNotFound;
    as<Refnum>(arguments[0]) = add({Kind::kApp, std::move(context)});
    return 0;
}

int32_t createContext(void** arguments) {
    if (as<uint8_t>(arguments[4]) != 1) {
        reportMisuse("a context was created with a last argument other than 1");
        return kBadArgument;
    }
    Context context{std::string(textAt(arguments[1])), as<uint32_t>(arguments[3])};
    as<Refnum>(arguments[0]) = add({Kind::kApp, std::make_shared<Context>(std::move(context))});
    return 0;
}

int32_t getFileVersion(void** arguments) {
    const std::shared_ptr<const ZEL> zel = findZEL(textAt(arguments[1]));
    return zel ? storeNewText(arguments[0], zel->fileVersion) : int32_t{kNotFound};
}

/// Its elements are lent handles, which the array does not own.
const Type& objectListType() {
    static const Type& type = *new Type(Type::array(Type::object()));
    return type;
}

int32_t releaseObjects(void** arguments) {
    const Value objects(objectListType(), arguments[1]);
    for (size_t i = 0; i < objects.count(); ++i) {
        if (const int32_t error = releaseLentObject(objects[i].raw<ObjectHandle>())) return error;
    }
    return 0;
}

}  // namespace

size_t liveInstances() {
    return countInAll(true);
}

size_t liveInstances(const CInterfaceFunctionTable* engine) {
    return countIf(engine, true);
}

size_t liveRefnums() {
    return countInAll(false);
}

size_t liveRefnums(const CInterfaceFunctionTable* engine) {
    return countIf(engine, false);
}

std::string configurationPath() {
    auto& configuration = immortal<Configuration>();
    const std::lock_guard lock(configuration.mutex);
    return configuration.path;
}

std::vector<Context> contexts() {
    std::vector<Context> result;
    forEachEngine([&](Engine& engine) {
        std::set<const Context*> seen{nullptr, &engine.registry.mainContext};
        const std::lock_guard lock(engine.registry.mutex);
        for (const auto& [refnum, reference] : engine.registry.live) {
            if (seen.insert(reference.context.get()).second) result.push_back(*reference.context);
        }
    });
    return result;
}

std::vector<OpenVAV> openVAVs() {
    std::vector<OpenVAV> result;
    forEachEngine([&](Engine& engine) {
        const std::lock_guard lock(engine.registry.mutex);
        for (const auto& [refnum, reference] : engine.registry.live) {
            if (VAV* vav = reference.vav.get()) {
                result.push_back({vav->path(), vav->name(), reference.context->name, vav->options(),
                                  vav->isPrepared(), vav->isRunning()});
            }
        }
    });
    return result;
}

namespace references {

void noteCall(size_t entry, Refnum refnum, uint32_t propertyOrMethod, int32_t result) noexcept {
    const bool isAppMethod = entry == entries::kInvokeAppMethod.kNumber;
    // Refnum 0 names no application to attach from.
    const bool isAttach = isAppMethod && propertyOrMethod == kAppAttachContextMethod && refnum != 0;
    const bool isAttachStep = entry == entries::kLStrFromPtr.kNumber || isAttach;
    if (isAppMethod) attachFailedIn = nullptr;
    if (isAttachStep && result != 0) attachFailedIn = &registry();
}

int32_t openEngine(EngineInstance* instance, int32_t a, int32_t b) {
    return openConfiguredEngine(instance, a, b, "");
}

int32_t openConfiguredEngine(EngineInstance* instance, int32_t kind, int32_t flags,
                             const char* configPath) {
    if (kind != kEngineKind || flags != 0) {
        reportMisuse("an engine was opened with a kind other than 2 or with flags");
        return kBadArgument;
    }
    {
        auto& configuration = immortal<Configuration>();
        const std::lock_guard lock(configuration.mutex);
        configuration.path = configPath;
    }
    *instance = add({Kind::kInstance});
    return 0;
}

int32_t startEngine(EngineInstance instance) {
    return find(instance, Kind::kInstance) ? 0 : int32_t{kBadRefnum};
}

int32_t closeEngine(EngineInstance instance) {
    return close(instance, Kind::kInstance);
}

int32_t openApp(const char*, uint32_t, int32_t, Refnum* app, char*) {
    *app = add(mainApp());
    return 0;
}

int32_t checkApp(Refnum app, Word, Word) {
    return find(app, Kind::kApp) ? 0 : int32_t{kBadRefnum};
}

int32_t closeApp(Refnum* refnum) {
    return close(*refnum, Kind::kApp);
}

int32_t getAppProperty(Refnum refnum, PropertyId property, void* value, char*) {
    const Reference app = find(refnum, Kind::kApp);
    if (!app) return kBadRefnum;
    if (property == kAppContextNameAttr) return storeNewText(value, app.context->name);
    const bool* flag = switchOf(*app.context, property);
    if (flag == nullptr && property != kAppProbeAttr) return kNotSupported;
    const std::lock_guard lock(registry().mutex);
    as<int32_t>(value) = flag == nullptr || *flag ? 1 : 0;
    return 0;
}

int32_t setAppProperty(Refnum refnum, PropertyId property, const void* value, char*) {
    const Reference app = find(refnum, Kind::kApp);
    if (!app) return kBadRefnum;
    bool* flag = switchOf(*app.context, property);
    if (flag == nullptr) return kNotSupported;
    const std::lock_guard lock(registry().mutex);
    *flag = *static_cast<const int32_t*>(value) != 0;
    return 0;
}

int32_t invokeAppMethod(Refnum refnum, MethodId method, int32_t count, void** arguments, char*) {
    const bool creates = method == kAppCreateContextMethod && count == 5;
    if (refnum == 0 && creates && attachFailedIn == &registry()) return createContext(arguments);
    const Reference app = find(refnum, Kind::kApp);
    if (!app) return kBadRefnum;
    if (method == kAppAttachContextMethod && count == 2) return attachContext(app, arguments);
    if (creates) return createContext(arguments);
    if (method == kAppGetFileVersionMethod && count == 3) return getFileVersion(arguments);
    if (method == kAppReleaseObjectsMethod && count == 2) return releaseObjects(arguments);
    return kNotSupported;
}

template <Kind kKind>
TypeDescriptor propertyType(Refnum refnum, PropertyId property) {
    static const Type text = Type::string();
    static const Type number = Type::of<int32_t>();
    if (!find(refnum, kKind)) return nullptr;
    return property == kAppContextNameAttr || property == kVAVPathAttr ? &text : &number;
}

template TypeDescriptor propertyType<Kind::kApp>(Refnum, PropertyId);
template TypeDescriptor propertyType<Kind::kVAV>(Refnum, PropertyId);
template TypeDescriptor propertyType<Kind::kProject>(Refnum, PropertyId);
template TypeDescriptor propertyType<Kind::kProjectItem>(Refnum, PropertyId);

TypeDescriptor methodArgType(Refnum refnum, MethodId method, int32_t index) {
    const bool known = method == kAppReleaseObjectsMethod && index == 1;
    return known && find(refnum, Kind::kApp) ? &objectListType() : nullptr;
}

int32_t openVAV(Refnum appRefnum, const char* path, HostStringHandle name, uint32_t options,
                Refnum* refnum, TerminalSlot** slots, ConnTypeHandle* connType, char*) {
    if (name != nullptr && (*name == nullptr || (*name)->length < 0)) {
        reportMisuse("a VAV was opened with a name that is no string");
        return kBadArgument;
    }
    const Reference app = find(appRefnum, Kind::kApp);
    if (!app) return kBadRefnum;
    std::shared_ptr<const ZEL> zel = findZEL(path);
    if (zel == nullptr) return kNotFound;
    auto vav = std::make_shared<VAV>(std::move(zel), path, viewOfHandle(name), options);
    if (slots != nullptr && connType != nullptr) vav->prepare(*slots, *connType);
    *refnum = add({Kind::kVAV, app.context, std::move(vav)});
    return 0;
}

int32_t closeVAV(Refnum* refnum) {
    return close(*refnum, Kind::kVAV);
}

int32_t getVAVProperty(Refnum refnum, PropertyId property, void* value, char*) {
    return withVAV(refnum, [&](const Reference& found) -> int32_t {
        switch (property) {
            case kVAVPathAttr: return storeNewText(value, found.vav->path());
            case kVAVOwningAppAttr: as<Refnum>(value) = add({Kind::kApp, found.context}); return 0;
            case kVAVChecksumAttr: as<int32_t>(value) = found.vav->zel().checksum; return 0;
            default: return kNotSupported;
        }
    });
}

int32_t invokeVAVMethod(Refnum refnum, MethodId method, int32_t count, void**, char*) {
    return withVAV(refnum, [&](const Reference& found) -> int32_t {
        if (method != kVAVAbortMethod || count != 0) return kNotSupported;
        found.vav->abort();
        return 0;
    });
}

int32_t prepareVAV(Refnum refnum, TerminalSlot** slots, ConnTypeHandle* connType, char*) {
    return withVAV(refnum, [&](const Reference& found) {
        found.vav->prepare(*slots, *connType);
        return 0;
    });
}

int32_t unprepareVAV(Refnum refnum, char*) {
    return withVAV(refnum, [](const Reference& found) { return found.vav->unprepare(); });
}

int32_t preCallVAV(Refnum refnum) {
    return withVAV(refnum, [](const Reference& found) {
        return found.vav->isPrepared() ? 0 : int32_t{kWrongState};
    });
}

int32_t callVAV(Refnum refnum, Word a, Word b, char*) {
    if (a != 0 || b != 0) {
        reportMisuse("a VAV was called with arguments other than 0");
        return kBadArgument;
    }
    return withVAV(refnum, [](const Reference& found) { return found.vav->run(); });
}

int32_t prepareClassInput(Refnum refnum, ObjectHandle* object) {
    return withVAV(refnum, [&](const Reference&) { return checkLentObject(*object); });
}

int32_t openProject(Refnum app, const char* path, Refnum* project, Refnum* projectApp, char*) {
    if (!find(app, Kind::kApp)) return kBadRefnum;
    const auto context = std::make_shared<Context>(Context{path});
    *projectApp = add({Kind::kApp, context});
    ox::zud::ScopeExit undo([&] { closeApp(projectApp); });
    *project = add({Kind::kProject, context});
    undo.dismiss();
    return 0;
}

int32_t closeProject(Refnum* project, Refnum* projectApp) {
    const int32_t error = close(*project, Kind::kProject);
    return error != 0 ? error : closeApp(projectApp);
}

int32_t closeProjectItem(Refnum* refnum) {
    return close(*refnum, Kind::kProjectItem);
}

template <Kind kKind>
int32_t ProjectEntries<kKind>::getProperty(Refnum refnum, PropertyId property, void* value, char*) {
    const Reference found = find(refnum, kKind);
    if (!found) return kBadRefnum;
    if (property != kLabelAttr) return kNotSupported;
    as<int32_t>(value) = found.label;
    return 0;
}

template <Kind kKind>
int32_t ProjectEntries<kKind>::setProperty(Refnum refnum, PropertyId property, const void* value,
                                           char*) {
    if (!find(refnum, kKind)) return kBadRefnum;
    if (property != kLabelAttr) return kNotSupported;
    const std::lock_guard lock(registry().mutex);
    registry().live.at(refnum).label = *static_cast<const int32_t*>(value);
    return 0;
}

template <Kind kKind>
int32_t ProjectEntries<kKind>::invokeMethod(Refnum refnum, MethodId method, int32_t count,
                                            void** arguments, char*) {
    const Reference found = find(refnum, kKind);
    if (!found) return kBadRefnum;
    if (method != kNewItemMethod || count != 1) return kNotSupported;
    as<Refnum>(arguments[0]) = add({Kind::kProjectItem, found.context});
    return 0;
}

template <Kind kKind>
TypeDescriptor ProjectEntries<kKind>::methodArgType(Refnum refnum, MethodId method, int32_t index) {
    static const Type item = Type::of<Refnum>();
    return method == kNewItemMethod && index == 0 && find(refnum, kKind) ? &item : nullptr;
}

template struct ProjectEntries<Kind::kProject>;
template struct ProjectEntries<Kind::kProjectItem>;

}  // namespace references
}  // namespace kzengine
