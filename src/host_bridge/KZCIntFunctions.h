#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host_bridge/CInterfaceFunctionTable.h"

namespace ws::bridge {

class I_KZRef;

/// Calls the engine through its call-in table, which it does not own and must not outlive.
///
/// Without a table a member that returns a status gives 1, and one that returns a value 0. The
/// entries from 60 on came with later releases and are called only when IsSupported() agrees, so
/// call those through the subclass named at the member:
///
///     KZCIntFunctions90(table).GetUnderlyingType(type);
class KZCIntFunctions {
public:
    explicit KZCIntFunctions(const CInterfaceFunctionTable* table) : table_(table) {}

    /// Over the table of the reference's run-time. A null reference gives no table.
    explicit KZCIntFunctions(const I_KZRef* reference);

    virtual ~KZCIntFunctions() { table_ = nullptr; }

    virtual bool IsSupported() const { return GetTableVersion() > 0; }

    int32_t GetTableVersion() const { return table_ != nullptr ? table_->version() : 0; }
    const CInterfaceFunctionTable* table() const { return table_; }

    // The engine instance
    int32_t OpenEngine(EngineInstance* instance, int32_t a, int32_t b) const {
        return call(entries::kOpenEngine, instance, a, b);
    }
    int32_t CloseEngine(EngineInstance instance) const {
        return call(entries::kCloseEngine, instance);
    }
    int32_t StartEngine(EngineInstance instance) const {
        return call(entries::kStartEngine, instance);
    }
    /// Through KZCIntFunctions2013.
    int32_t OpenConfiguredEngine(EngineInstance* instance, int32_t a, int32_t b,
                                 const char* configPath) const {
        return call(entries::kOpenConfiguredEngine, instance, a, b, configPath);
    }

    // Applications
    int32_t OpenAppRef(const char* machine, uint32_t port, int32_t timeout, Refnum* app,
                       char* error) const {
        return call(entries::kOpenAppRef, machine, port, timeout, app, error);
    }
    int32_t CloseAppRef(Refnum* app) const { return call(entries::kCloseAppRef, app); }
    int32_t GetAppProperty(Refnum app, PropertyId id, void* value, char* error) const {
        return call(entries::kGetAppProperty, app, id, value, error);
    }
    int32_t SetAppProperty(Refnum app, PropertyId id, const void* value, char* error) const {
        return call(entries::kSetAppProperty, app, id, value, error);
    }
    int32_t InvokeAppMethod(Refnum app, MethodId id, int32_t count, void** args,
                            char* error) const {
        return call(entries::kInvokeAppMethod, app, id, count, args, error);
    }
    TypeDescriptor GetAppPropertyType(Refnum app, PropertyId id) const {
        return call(entries::kGetAppPropertyType, app, id);
    }
    TypeDescriptor GetAppMethodArgType(Refnum app, MethodId id, int32_t index) const {
        return call(entries::kGetAppMethodArgType, app, id, index);
    }
    /// Through KZCIntFunctions80.
    int32_t AppEntry60(Refnum app, Word a, Word b) const {
        return call(entries::kAppEntry60, app, a, b);
    }

    // VAVs

    /// Takes whichever entry the table's version has.
    int32_t OpenVAVRef(Refnum app, const char* path, HostStringHandle name, uint32_t options,
                       Refnum* vav, TerminalSlot** terminals, ConnTypeHandle* connType,
                       char* error) const;
    /// Through KZCIntFunctions82.
    int32_t OpenVAVRef82(Refnum app, const char* path, HostStringHandle name, uint32_t options,
                         Refnum* vav, TerminalSlot** terminals, ConnTypeHandle* connType,
                         char* error) const {
        return call(entries::kOpenVAVRef, app, path, name, options, vav, terminals, connType,
                    error);
    }
    /// Through KZCIntFunctions82.
    int32_t OpenVAVRefByName(Refnum app, const char* path, HostStringHandle name, uint32_t options,
                             Refnum* vav, TerminalSlot** terminals, ConnTypeHandle* connType,
                             char* error) const {
        return call(entries::kOpenVAVRefByName, app, path, name, options, vav, terminals, connType,
                    error);
    }
    int32_t CloseVAVRef(Refnum* vav) const { return call(entries::kCloseVAVRef, vav); }
    int32_t GetVAVProperty(Refnum vav, PropertyId id, void* value, char* error) const {
        return call(entries::kGetVAVProperty, vav, id, value, error);
    }
    int32_t SetVAVProperty(Refnum vav, PropertyId id, const void* value, char* error) const {
        return call(entries::kSetVAVProperty, vav, id, value, error);
    }
    int32_t InvokeVAVMethod(Refnum vav, MethodId id, int32_t count, void** args,
                            char* error) const {
        return call(entries::kInvokeVAVMethod, vav, id, count, args, error);
    }
    TypeDescriptor GetVAVPropertyType(Refnum vav, PropertyId id) const {
        return call(entries::kGetVAVPropertyType, vav, id);
    }
    TypeDescriptor GetVAVMethodArgType(Refnum vav, MethodId id, int32_t index) const {
        return call(entries::kGetVAVMethodArgType, vav, id, index);
    }
    int32_t PrepareVAV(Refnum vav, TerminalSlot** terminals, ConnTypeHandle* connType,
                       char* error) const {
        return call(entries::kPrepareVAV, vav, terminals, connType, error);
    }
    int32_t UnprepareVAV(Refnum vav, char* error) const {
        return call(entries::kUnprepareVAV, vav, error);
    }
    int32_t PreCallVAV(Refnum vav) const { return call(entries::kPreCallVAV, vav); }
    int32_t CallVAV(Refnum vav, Word a, Word b, char* error) const {
        return call(entries::kCallVAV, vav, a, b, error);
    }
    /// Through KZCIntFunctions2017.
    int32_t CallVAV2017(Refnum vav, Word a, Word b, char* error) const {
        return call(entries::kCallVAV2017, vav, a, b, error);
    }
    TypeDescriptor GetTerminalType(ConnTypeHandle connType, uint32_t connector) const {
        return call(entries::kGetTerminalType, connType, connector);
    }

    // Projects and their items, all through KZCIntFunctions90
    int32_t OpenProject(Refnum app, const char* path, Refnum* project, Refnum* projectApp,
                        char* error) const {
        return call(entries::kOpenProject, app, path, project, projectApp, error);
    }
    int32_t CloseProject(Refnum* project, Refnum* projectApp) const {
        return call(entries::kCloseProject, project, projectApp);
    }
    int32_t GetProjectProperty(Refnum project, PropertyId id, void* value, char* error) const {
        return call(entries::kGetProjectProperty, project, id, value, error);
    }
    int32_t SetProjectProperty(Refnum project, PropertyId id, const void* value,
                               char* error) const {
        return call(entries::kSetProjectProperty, project, id, value, error);
    }
    int32_t InvokeProjectMethod(Refnum project, MethodId id, int32_t count, void** args,
                                char* error) const {
        return call(entries::kInvokeProjectMethod, project, id, count, args, error);
    }
    TypeDescriptor GetProjectPropertyType(Refnum project, PropertyId id) const {
        return call(entries::kGetProjectPropertyType, project, id);
    }
    TypeDescriptor GetProjectMethodArgType(Refnum project, MethodId id, int32_t index) const {
        return call(entries::kGetProjectMethodArgType, project, id, index);
    }
    int32_t CloseProjectItem(Refnum* item) const { return call(entries::kCloseProjectItem, item); }
    int32_t GetProjectItemProperty(Refnum item, PropertyId id, void* value, char* error) const {
        return call(entries::kGetProjectItemProperty, item, id, value, error);
    }
    int32_t SetProjectItemProperty(Refnum item, PropertyId id, const void* value,
                                   char* error) const {
        return call(entries::kSetProjectItemProperty, item, id, value, error);
    }
    int32_t InvokeProjectItemMethod(Refnum item, MethodId id, int32_t count, void** args,
                                    char* error) const {
        return call(entries::kInvokeProjectItemMethod, item, id, count, args, error);
    }
    TypeDescriptor GetProjectItemPropertyType(Refnum item, PropertyId id) const {
        return call(entries::kGetProjectItemPropertyType, item, id);
    }
    TypeDescriptor GetProjectItemMethodArgType(Refnum item, MethodId id, int32_t index) const {
        return call(entries::kGetProjectItemMethodArgType, item, id, index);
    }

    // Strings, paths and other data
    int32_t LStrFromPtr(HostStringHandle* handle, int32_t length, const char* text) const {
        return call(entries::kLStrFromPtr, handle, length, text);
    }
    int32_t ResizeLStr(HostStringHandle* handle, uint32_t blockSize) const {
        return call(entries::kResizeLStr, handle, blockSize);
    }
    int32_t DisposeLStr(HostStringHandle handle) const {
        return call(entries::kDisposeLStr, handle);
    }
    int32_t PathFromPtr(const char* text, int32_t length, EnginePath* path) const {
        return call(entries::kPathFromPtr, text, length, path);
    }
    /// Through KZCIntFunctions90; also needs versions::kPathFromCString.
    int32_t PathFromCString(const char* text, EnginePath* path) const;
    int32_t PathToLStr(EnginePath path, HostStringHandle* handle) const {
        return call(entries::kPathToLStr, path, handle);
    }
    void DisposePath(EnginePath* path) const { call(entries::kDisposePath, path); }
    void CopyBytes(const void* source, void* destination, int32_t count) const {
        call(entries::kCopyBytes, source, destination, count);
    }
    int32_t AllocateData(TypeDescriptor type, int32_t count, DataHandle* handle) const {
        return call(entries::kAllocateData, type, count, handle);
    }
    int32_t DisposeData(TypeDescriptor type, void* data) const {
        return call(entries::kDisposeData, type, data);
    }

    // Types and elements, on a table of any version. The data of an array is its block, and
    // `elementType` may be null.
    NumericKind GetNumericKind(TypeDescriptor type) const;
    void* GetArrayElementPtr(TypeDescriptor type, void* data, int32_t index,
                             TypeDescriptor* elementType) const;
    void* GetClusterElementPtr(TypeDescriptor type, void* data, int32_t index,
                               TypeDescriptor* elementType) const;

    /// A walk over the elements of an array, in row-major order.
    struct ArrayWalk {
        TypeDescriptor arrayType;
        void* block;
        int32_t index = -1;
        void* element = nullptr;
        TypeDescriptor elementType = nullptr;
        Word state = 0;
    };

    /// Moves on to the next element, which must exist, in constant time. GetArrayElementPtr cannot
    /// promise that: on a table before versions::kTypeQueries it starts over for each index.
    void advance(ArrayWalk& walk) const;

    // Wrapped types, through KZCIntFunctions90
    TypeDescriptor GetUnderlyingType(TypeDescriptor type) const {
        return call(entries::kGetUnderlyingType, type);
    }
    int32_t IsWrappedType(TypeDescriptor type) const { return call(entries::kIsWrappedType, type); }

    // Class objects, through KZCIntFunctions2010
    int32_t GetClassObjectRef(void* data, ObjectHandle* object) const {
        return call(entries::kGetClassObjectRef, data, object);
    }
    int32_t PrepareClassInput(Refnum vav, ObjectHandle* object) const {
        return call(entries::kPrepareClassInput, vav, object);
    }
    int32_t AdoptClassInput(void* data, TypeDescriptor type) const {
        return call(entries::kAdoptClassInput, data, type);
    }

    // Entries that the runtime knows by their number and their shape alone
    int32_t Entry31(Word a) const { return status<31>(a); }
    int32_t Entry36(Word a, Word b) const { return status<36>(a, b); }
    int32_t Entry40(Word a, Word b, Word c) const { return status<40>(a, b, c); }
    int32_t Entry47(Word a, Word b, Word c) const { return status<47>(a, b, c); }
    int32_t Entry48(Word a, Word b, Word c) const { return status<48>(a, b, c); }
    int32_t Entry49(Word a, Word b) const { return status<49>(a, b); }
    int32_t Entry51(Word a, Word b, Word c) const { return status<51>(a, b, c); }
    int32_t Entry52(Word a, Word b, Word c) const { return status<52>(a, b, c); }
    int32_t Entry53(Word a, Word b, Word c, Word d) const { return status<53>(a, b, c, d); }
    int32_t Entry54(Word a, Word b, Word c, Word d) const { return status<54>(a, b, c, d); }
    int32_t Entry55(Word a, Word b) const { return status<55>(a, b); }
    int32_t Entry56(Word a, Word b, Word c) const { return status<56>(a, b, c); }
    int32_t Entry57(Word a, Word b, Word c) const { return status<57>(a, b, c); }
    int32_t Entry58(Word a, Word b, Word c) const { return status<58>(a, b, c); }
    int32_t Entry59(Word a, Word b) const { return status<59>(a, b); }
    int32_t Entry66(Word a, Word b, Word c) const { return status<66>(a, b, c); }
    int32_t Entry67(Word a) const { return status<67>(a); }
    int32_t Entry69(Word a) const { return status<69>(a); }
    int32_t Entry70(Word a, Word b) const { return status<70>(a, b); }
    int32_t Entry71(Word a, Word b) const { return status<71>(a, b); }
    int32_t Entry72(Word a, Word b, Word c, Word d, Word e, Word f) const {
        return status<72>(a, b, c, d, e, f);
    }
    int32_t Entry75(Word a) const { return status<75>(a); }
    int32_t Entry76(Word a, Word b) const { return status<76>(a, b); }
    int32_t Entry78(Word a, Word b) const { return status<78>(a, b); }
    int32_t Entry94(Word a) const { return status<94>(a); }
    int32_t Entry95(Word a) const { return status<95>(a); }
    int32_t Entry98(Word a, Word b, Word c, Word d, Word e) const {
        return status<98>(a, b, c, d, e);
    }
    int32_t Entry99(Word a, Word b, Word c, Word d) const { return status<99>(a, b, c, d); }
    int32_t Entry100(Word a, Word b, Word c, Word d) const { return status<100>(a, b, c, d); }
    int32_t Entry101(Word a, Word b) const { return status<101>(a, b); }
    int32_t Entry102(Word a, Word b, Word c, Word d) const { return status<102>(a, b, c, d); }
    int32_t Entry108(Word a, Word b, Word c) const { return status<108>(a, b, c); }
    int32_t Entry112(Word a, Word b, Word c) const { return status<112>(a, b, c); }
    int32_t Entry113(Word a, Word b, Word c) const { return status<113>(a, b, c); }
    int32_t Entry114(Word a) const { return status<114>(a); }

    Word Entry12(Word a) const { return value<12, Word>(a); }
    Word Entry25(Word a) const { return value<25, Word>(a); }
    Word Entry26(Word a, Word b) const { return value<26, Word>(a, b); }
    Word Entry30(Word a, Word b) const { return value<30, Word>(a, b); }
    Word Entry38(Word a) const { return value<38, Word>(a); }
    Word Entry41(Word a) const { return value<41, Word>(a); }
    Word Entry68(Word a, Word b) const { return value<68, Word>(a, b); }
    Word Entry73(Word a) const { return value<73, Word>(a); }
    Word Entry74(Word a) const { return value<74, Word>(a); }
    Word Entry96(Word a, Word b) const { return value<96, Word>(a, b); }
    Word Entry97(Word a, Word b, Word c) const { return value<97, Word>(a, b, c); }

    void Entry13(Word a) const { value<13, void>(a); }
    void Entry39(Word a, Word b) const { value<39, void>(a, b); }
    void Entry50(Word a, Word b, Word c, Word d) const { value<50, void>(a, b, c, d); }

private:
    static constexpr size_t kFirstVersionedEntry = 60;
    static constexpr size_t kLastTooOldEntry = 77;  // later ones answer as if there were no table

    /// The gate: calls the entry if it may, and otherwise answers in its place.
    template <class E, class... Args>
    std::invoke_result_t<typename E::Function, Args...> call(E entry, Args... args) const {
        using Value = std::invoke_result_t<typename E::Function, Args...>;
        if (table_ != nullptr) {
            if (E::kNumber < kFirstVersionedEntry || IsSupported())
                return (*table_)[entry](args...);
            if constexpr (E::kNumber >= kFirstVersionedEntry && E::kNumber <= kLastTooOldEntry) {
                return errors::kEngineTooOld;
            }
        }
        if constexpr (std::is_same_v<E, StatusEntry<E::kNumber, typename E::Function>>) {
            return errors::kBadArgument;
        } else {
            return Value();
        }
    }

    template <size_t N, class... Words>
    int32_t status(Words... words) const {
        return call(StatusEntry<N, int32_t(Words...)>(), words...);
    }

    template <size_t N, class Value, class... Words>
    Value value(Words... words) const {
        return call(ValueEntry<N, Value(Words...)>(), words...);
    }

    const CInterfaceFunctionTable* table_;
};

/// A wrapper for the entries of one release, whose table has at least the version given.
template <class Base, int32_t FirstVersion>
class ReleaseFunctions : public Base {
public:
    using Base::Base;

    bool IsSupported() const override { return this->GetTableVersion() >= FirstVersion; }
};

using KZCIntFunctions80 = ReleaseFunctions<KZCIntFunctions, 18>;
using KZCIntFunctions82 = ReleaseFunctions<KZCIntFunctions80, 20>;
using KZCIntFunctions86 = ReleaseFunctions<KZCIntFunctions82, 23>;
using KZCIntFunctions861 = ReleaseFunctions<KZCIntFunctions86, 26>;
using KZCIntFunctions90 = ReleaseFunctions<KZCIntFunctions861, 30>;
using KZCIntFunctions901 = ReleaseFunctions<KZCIntFunctions90, 35>;
using KZCIntFunctions2010 = ReleaseFunctions<KZCIntFunctions901, 37>;
using KZCIntFunctions2011 = ReleaseFunctions<KZCIntFunctions2010, 38>;
using KZCIntFunctions2012 = ReleaseFunctions<KZCIntFunctions2011, 39>;
using KZCIntFunctions2013 = ReleaseFunctions<KZCIntFunctions2012, 40>;
using KZCIntFunctions2014 = ReleaseFunctions<KZCIntFunctions2013, 42>;
using KZCIntFunctions2017 = ReleaseFunctions<KZCIntFunctions2014, 46>;

}  // namespace ws::bridge
