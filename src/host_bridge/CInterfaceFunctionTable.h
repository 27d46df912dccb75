#pragma once

#include <cstddef>
#include <cstdint>

#include "host_bridge/EngineIds.h"
#include "host_bridge/EngineTypes.h"

// The engine's C call-in table: the number and the signature of every entry. This header and the
// two it includes need no library.

namespace ws::bridge {

/// Names entry N of the table, a function of type F.
template <size_t N, class F>
struct Entry {
    static constexpr size_t kNumber = N;
    using Function = F;
};

/// An entry that returns 0 or an engine error code.
template <size_t N, class F>
struct StatusEntry : Entry<N, F> {};

/// An entry that returns a value, or nothing.
template <size_t N, class F>
struct ValueEntry : Entry<N, F> {};

/// The engine's, and valid while its library is loaded. Word 0 is the version and word k the
/// address of entry k. An older engine's table ends sooner.
struct CInterfaceFunctionTable {
    static constexpr size_t kWordCount = 119;

    int32_t version() const { return static_cast<int32_t>(words[0]); }

    /// The function of an entry, which the table's version must have.
    template <size_t N, class F>
    F* operator[](Entry<N, F>) const {
        static_assert(N > 0 && N < kWordCount);
        return reinterpret_cast<F*>(words[N]);
    }

    Word words[kWordCount];
};

/// What an engine library exports, the older ones under the second name.
using TableGetter = const CInterfaceFunctionTable*();
inline constexpr char kTableGetterName[] = "GetCInterfaceFunctionTable";
inline constexpr char kOldTableGetterName[] = "GetCIntVAVServerFuncs";

/// The first table version that has a feature.
namespace versions {

inline constexpr int32_t kTypeQueries = 19;  // element pointers and numeric kinds in one call
inline constexpr int32_t kOpenByName = 20;   // with it came a new entry that opens by path
inline constexpr int32_t kCallWithoutContext = 23;
inline constexpr int32_t kPathFromCString = 31;
inline constexpr int32_t kConfiguredEngine = 40;

}  // namespace versions

namespace entries {

// Signatures that several entries share. Wherever there is an error buffer it may be null.
using OpenVAV = int32_t(Refnum app, const char* path, HostStringHandle name, uint32_t options,
                        Refnum* vav, TerminalSlot** terminals, ConnTypeHandle* connType,
                        char* errorBuffer);
using RunVAV = int32_t(Refnum vav, Word a, Word b, char* errorBuffer);
using Close = int32_t(Refnum* refnum);
using GetProperty = int32_t(Refnum, PropertyId, void* value, char* errorBuffer);
using SetProperty = int32_t(Refnum, PropertyId, const void* value, char* errorBuffer);
using InvokeMethod = int32_t(Refnum, MethodId, int32_t count, void** arguments, char* errorBuffer);
using GetPropertyType = TypeDescriptor(Refnum, PropertyId);
using GetMethodArgType = TypeDescriptor(Refnum, MethodId, int32_t index);
using GetElementPtr = void*(TypeDescriptor, void* data, int32_t index, TypeDescriptor* elementType);

// The engine instance
inline constexpr StatusEntry<1, int32_t(EngineInstance*, int32_t, int32_t)> kOpenEngine;
inline constexpr StatusEntry<2, int32_t(EngineInstance)> kCloseEngine;
inline constexpr StatusEntry<3, int32_t(EngineInstance)> kStartEngine;
inline constexpr StatusEntry<109,
                             int32_t(EngineInstance*, int32_t, int32_t, const char* configPath)>
    kOpenConfiguredEngine;

// Applications. A null machine is the local engine.
inline constexpr StatusEntry<4, int32_t(const char* machine, uint32_t port, int32_t timeout,
                                        Refnum* app, char* errorBuffer)>
    kOpenAppRef;
inline constexpr StatusEntry<10, Close> kCloseAppRef;
inline constexpr StatusEntry<18, GetProperty> kGetAppProperty;
inline constexpr StatusEntry<20, SetProperty> kSetAppProperty;
inline constexpr StatusEntry<22, InvokeMethod> kInvokeAppMethod;
inline constexpr ValueEntry<14, GetPropertyType> kGetAppPropertyType;
inline constexpr ValueEntry<16, GetMethodArgType> kGetAppMethodArgType;
inline constexpr StatusEntry<60, int32_t(Refnum app, Word a, Word b)> kAppEntry60;

// VAVs. An open that is given `terminals` and `connType` also prepares.
inline constexpr StatusEntry<5, OpenVAV> kOldOpenVAVRef;
inline constexpr StatusEntry<65, OpenVAV> kOpenVAVRef;
inline constexpr StatusEntry<64, OpenVAV> kOpenVAVRefByName;
inline constexpr StatusEntry<11, Close> kCloseVAVRef;
inline constexpr StatusEntry<19, GetProperty> kGetVAVProperty;
inline constexpr StatusEntry<21, SetProperty> kSetVAVProperty;
inline constexpr StatusEntry<23, InvokeMethod> kInvokeVAVMethod;
inline constexpr ValueEntry<15, GetPropertyType> kGetVAVPropertyType;
inline constexpr ValueEntry<17, GetMethodArgType> kGetVAVMethodArgType;
inline constexpr StatusEntry<7, int32_t(Refnum, TerminalSlot**, ConnTypeHandle*, char* errorBuffer)>
    kPrepareVAV;
inline constexpr StatusEntry<8, int32_t(Refnum, char* errorBuffer)> kUnprepareVAV;
inline constexpr StatusEntry<6, int32_t(Refnum)> kPreCallVAV;
inline constexpr StatusEntry<9, RunVAV> kCallVAV;
inline constexpr StatusEntry<118, RunVAV> kCallVAV2017;
inline constexpr ValueEntry<24, TypeDescriptor(ConnTypeHandle, uint32_t connector)>
    kGetTerminalType;

// Projects and their items
inline constexpr StatusEntry<83, int32_t(Refnum app, const char* path, Refnum* project,
                                         Refnum* projectApp, char* errorBuffer)>
    kOpenProject;
inline constexpr StatusEntry<84, int32_t(Refnum* project, Refnum* projectApp)> kCloseProject;
inline constexpr StatusEntry<86, GetProperty> kGetProjectProperty;
inline constexpr StatusEntry<87, SetProperty> kSetProjectProperty;
inline constexpr StatusEntry<85, InvokeMethod> kInvokeProjectMethod;
inline constexpr ValueEntry<79, GetPropertyType> kGetProjectPropertyType;
inline constexpr ValueEntry<81, GetMethodArgType> kGetProjectMethodArgType;
inline constexpr StatusEntry<88, Close> kCloseProjectItem;
inline constexpr StatusEntry<90, GetProperty> kGetProjectItemProperty;
inline constexpr StatusEntry<91, SetProperty> kSetProjectItemProperty;
inline constexpr StatusEntry<89, InvokeMethod> kInvokeProjectItemMethod;
inline constexpr ValueEntry<80, GetPropertyType> kGetProjectItemPropertyType;
inline constexpr ValueEntry<82, GetMethodArgType> kGetProjectItemMethodArgType;

// Strings, paths and other data
inline constexpr StatusEntry<34, int32_t(HostStringHandle*, int32_t length, const char* text)>
    kLStrFromPtr;
inline constexpr StatusEntry<42, int32_t(HostStringHandle*, uint32_t blockSize)> kResizeLStr;
inline constexpr StatusEntry<43, int32_t(HostStringHandle)> kDisposeLStr;
inline constexpr StatusEntry<35, int32_t(const char* text, int32_t length, EnginePath*)>
    kPathFromPtr;
inline constexpr StatusEntry<77, int32_t(const char* text, EnginePath*)> kPathFromCString;
inline constexpr StatusEntry<37, int32_t(EnginePath, HostStringHandle*)> kPathToLStr;
inline constexpr ValueEntry<44, void(EnginePath*)> kDisposePath;
inline constexpr ValueEntry<45, void(const void* source, void* destination, int32_t count)>
    kCopyBytes;
inline constexpr StatusEntry<27, int32_t(TypeDescriptor, int32_t count, DataHandle*)> kAllocateData;
inline constexpr ValueEntry<46, int32_t(TypeDescriptor, void* data)> kDisposeData;

// Types and elements. The data of an array is its block, and `elementType` may be null.
inline constexpr ValueEntry<63, NumericKind(TypeDescriptor)> kGetNumericKind;
inline constexpr ValueEntry<92, TypeDescriptor(TypeDescriptor)> kGetUnderlyingType;
inline constexpr ValueEntry<93, int32_t(TypeDescriptor)> kIsWrappedType;
inline constexpr ValueEntry<61, GetElementPtr> kGetArrayElementPtr;
inline constexpr ValueEntry<62, GetElementPtr> kGetClusterElementPtr;

// Before versions::kTypeQueries, elements are reached step by step. A `type` passed by address
// comes back as that of the element returned.
inline constexpr ValueEntry<28, void*(TypeDescriptor* type, void* block, Word* state)>
    kFirstArrayElement;
inline constexpr ValueEntry<29, void*(TypeDescriptor type, void* element, Word state)>
    kNextArrayElement;
inline constexpr ValueEntry<32, TypeDescriptor(TypeDescriptor cluster)> kFirstClusterElementType;
inline constexpr ValueEntry<33, void*(TypeDescriptor* type, void* element)> kNextClusterElement;

// Class objects
inline constexpr StatusEntry<103, int32_t(void* data, ObjectHandle*)> kGetClassObjectRef;
inline constexpr StatusEntry<104, int32_t(Refnum vav, ObjectHandle*)> kPrepareClassInput;
inline constexpr StatusEntry<105, int32_t(void* data, TypeDescriptor)> kAdoptClassInput;

}  // namespace entries
}  // namespace ws::bridge
