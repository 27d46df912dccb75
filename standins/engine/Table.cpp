// The call-in table: the entries that work on data, and the gate in front of every entry.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/Control.h"
#include "engine/Engines.h"
#include "engine/Handles.h"
#include "engine/Internals.h"
#include "engine/References.h"

namespace kzengine {
namespace {

using namespace ws::bridge;

/// Null unless the descriptor is one of that code.
const Type* typeOf(TypeDescriptor descriptor, TypeCode code) {
    const bool matches = descriptor != nullptr && descriptor->code == code;
    return matches ? static_cast<const Type*>(descriptor) : nullptr;
}

/// A connector without a terminal has no type. Asking is how a host checks a connector that it was
/// handed, so the question is no misuse; touching that connector's slot stays one.
TypeDescriptor terminalType(ConnTypeHandle connType, uint32_t connector) {
    for (const Terminal& terminal : static_cast<const ZEL*>(connType)->terminals) {
        if (terminal.connector == connector) return &terminal.type;
    }
    return nullptr;
}

NumericKind numericKind(TypeDescriptor type) {
    return type == nullptr ? NumericKind::kNotNumeric : numericKindOf(type->code);
}

TypeDescriptor underlyingType(TypeDescriptor type) {
    const Type* wrapper = typeOf(type, kWrappedCode);
    return wrapper == nullptr ? nullptr : &wrapper->parts.front();
}

int32_t isWrappedType(TypeDescriptor type) {
    return underlyingType(type) != nullptr ? 1 : 0;
}

// Strings and paths. A variable that already holds one has it replaced.

int32_t stringFromBytes(HostStringHandle* variable, int32_t length, const char* text) {
    if (variable == nullptr || length < 0) return kBadArgument;
    return storeText(*variable, {text, static_cast<size_t>(length)});
}

int32_t resizeString(HostStringHandle* variable, uint32_t blockSize) {
    if (variable == nullptr || blockSize < sizeof(int32_t)) return kBadArgument;
    return resizeBlock(*variable, blockSize);
}

int32_t disposeString(HostStringHandle string) {
    return DSDisposeHandle(string);
}

int32_t pathFromBytes(const char* text, int32_t length, EnginePath* variable) {
    if (variable == nullptr) return kBadArgument;
    auto string = static_cast<HostStringHandle>(*variable);
    const int32_t error = stringFromBytes(&string, length, text);
    *variable = string;
    return error;
}

int32_t pathFromCString(const char* text, EnginePath* variable) {
    return pathFromBytes(text, static_cast<int32_t>(std::strlen(text)), variable);
}

int32_t pathToString(EnginePath path, HostStringHandle* variable) {
    return storeText(*variable, viewOfHandle(static_cast<HostStringHandle>(path)));
}

void disposePath(EnginePath* variable) {
    DSDisposeHandle(std::exchange(*variable, nullptr));
}

void copyBytes(const void* source, void* destination, int32_t count) {
    if (count > 0) std::memmove(destination, source, count);
}

// Arrays and clusters

int32_t allocateArray(TypeDescriptor type, int32_t count, DataHandle* variable) {
    const Type* array = typeOf(type, kArrayCode);
    if (array == nullptr || count < 0) return kBadArgument;
    *variable = nullptr;
    const uint64_t elementSize = array->parts.front().size;
    return resizeBlock(*variable, elementsOffset(*array) + count * elementSize);
}

int32_t disposeData(TypeDescriptor type, void* data) {
    if (type == nullptr || data == nullptr) return kBadArgument;
    Value(*static_cast<const Type*>(type), data).dispose();
    return 0;
}

void* arrayElement(TypeDescriptor type, void* block, int32_t index, TypeDescriptor* elementType) {
    const Type* array = typeOf(type, kArrayCode);
    if (array == nullptr || static_cast<size_t>(index) >= elementCount(*array, block)) {
        return nullptr;
    }
    DataHandle handle = &block;
    const Value element = Value(*array, &handle)[index];
    if (elementType != nullptr) *elementType = &element.type();
    return element.data();
}

void* clusterElement(TypeDescriptor type, void* data, int32_t index, TypeDescriptor* elementType) {
    const Type* cluster = typeOf(type, kClusterCode);
    if (cluster == nullptr || static_cast<size_t>(index) >= cluster->parts.size()) return nullptr;
    const Value field = Value(*cluster, data)[index];
    if (elementType != nullptr) *elementType = &field.type();
    return field.data();
}

void* firstArrayElement(TypeDescriptor* type, void* block, Word* step) {
    void* first = arrayElement(*type, block, 0, type);
    if (first != nullptr) *step = static_cast<const Type*>(*type)->size;
    return first;
}

void* nextArrayElement(TypeDescriptor, void* element, Word step) {
    return element == nullptr ? nullptr : static_cast<char*>(element) + step;
}

TypeDescriptor firstFieldType(TypeDescriptor type) {
    const Type* cluster = typeOf(type, kClusterCode);
    return cluster == nullptr || cluster->parts.empty() ? nullptr : cluster->parts.data();
}

void* nextField(TypeDescriptor* type, void* element) {
    const auto* field = static_cast<const Type*>(*type);
    if (field == nullptr || element == nullptr || !field->hasNextField) return nullptr;
    const Type* next = field + 1;
    *type = next;
    return static_cast<char*>(element) + (next->offset - field->offset);
}

// Objects

int32_t objectOfData(void* data, ObjectHandle* lent) {
    return lendObject(*static_cast<ObjectHandle*>(data), *lent);
}

int32_t adoptClassInput(void* data, TypeDescriptor type) {
    if (typeOf(type, kObjectCode) == nullptr) return kBadArgument;
    return adoptObject(*static_cast<ObjectHandle*>(data));
}

// The gate

/// An engine release and the entries that it added, which a table of an older version ends before.
struct Release {
    size_t firstEntry;
    size_t lastEntry;
    int32_t version;  // the first table version that has them
};

/// In the order of the releases. Where two rows name an entry, the later one holds.
constexpr Release kReleases[] = {
    {entries::kAppEntry60.kNumber, entries::kPathFromCString.kNumber, 18},
    {entries::kGetArrayElementPtr.kNumber, entries::kGetNumericKind.kNumber, 19},
    {entries::kOpenVAVRefByName.kNumber, entries::kOpenVAVRef.kNumber, 20},
    {entries::kGetProjectPropertyType.kNumber, entries::kIsWrappedType.kNumber, 30},
    {entries::kPathFromCString.kNumber, entries::kPathFromCString.kNumber, 31},
    {entries::kGetClassObjectRef.kNumber, entries::kAdoptClassInput.kNumber, 37},
    {entries::kOpenConfiguredEngine.kNumber, entries::kOpenConfiguredEngine.kNumber, 40},
    {entries::kCallVAV2017.kNumber, entries::kCallVAV2017.kNumber, 46},
};

/// What an entry still does when a test makes it fail.
enum class WhenFailed { kDoesNothing, kDoesItsWork };

/// What an entry of this kind gives for a failure.
template <class Result, bool kIsStatus>
Result failure([[maybe_unused]] int32_t code) {
    if constexpr (kIsStatus) return code;
    if constexpr (std::is_same_v<Result, NumericKind>) return NumericKind::kNotNumeric;
    return Result();
}

/// A property or method id follows the refnum in every entry that has one.
template <std::same_as<uint32_t> Id, class... Rest>
uint32_t idAmong(Refnum, Id id, Rest...) {
    return id;
}
uint32_t idAmong(...) {
    return 0;
}

/// The refnum that an entry works on comes first; 0 for the entries that have none.
template <std::same_as<Refnum> First, class... Rest>
Refnum refnumAmong(First refnum, Rest...) {
    return refnum;
}
Refnum refnumAmong(...) {
    return 0;
}

/// For the entries that have nothing to work on in this engine.
template <class Result, class... Arguments>
Result unsupported(Arguments...) {
    return failure<Result, std::is_same_v<Result, int32_t>>(kNotSupported);
}

/// The error buffer is the last argument of every entry that has one.
template <class... Arguments>
char* errorBufferAmong(Arguments... arguments) {
    if constexpr (sizeof...(Arguments) > 0) {
        const auto last = std::get<sizeof...(Arguments) - 1>(std::tuple{arguments...});
        if constexpr (std::is_same_v<decltype(last), char* const>) return last;
    }
    return nullptr;
}

/// Writes the whole buffer, so that one that is too short shows.
void describeFailure(int32_t code, char* buffer) {
    if (buffer == nullptr) return;
    std::string_view text = errorText(code);
    if (text.empty()) text = errorText(kGenericError);
    std::memset(buffer, 0, kErrorBufferSize);
    text.copy(buffer, kErrorBufferSize - 1);
}

template <size_t N, bool kIsStatus, auto kBody, WhenFailed kWhenFailed, class Result,
          class... Arguments>
Result answer(const Engine& engine, Arguments... arguments) noexcept {
    try {
        if (const int32_t first = firstTableVersion(N);
            first == 0 || engine.table.version() < first) {
            reportMisuse("an entry beyond the table's version was called");
            return failure<Result, kIsStatus>(kNotSupported);
        }
        const int32_t code = admitCall(N, idAmong(arguments...));
        if (code == 0) return kBody(arguments...);
        if (kWhenFailed == WhenFailed::kDoesItsWork) kBody(arguments...);
        return failure<Result, kIsStatus>(code);
    } catch (const std::bad_alloc&) {
        return failure<Result, kIsStatus>(kMemoryFull);
    } catch (...) {
        return failure<Result, kIsStatus>(kGenericError);
    }
}

/// Entry N of the engine in slot K.
template <size_t K, size_t N, bool kIsStatus, auto kBody, WhenFailed kWhenFailed, class Result,
          class... Arguments>
Result gate(Arguments... arguments) noexcept {
    const EngineScope scope(K);
    if constexpr (kIsStatus) {
        const Result result =
            answer<N, kIsStatus, kBody, kWhenFailed, Result>(scope.engine(), arguments...);
        if (result != 0) describeFailure(result, errorBufferAmong(arguments...));
        references::noteCall(N, refnumAmong(arguments...), idAmong(arguments...), result);
        return result;
    } else {
        return answer<N, kIsStatus, kBody, kWhenFailed, Result>(scope.engine(), arguments...);
    }
}

/// Entry N of a table whose engine is unloaded. It has no engine left to answer.
template <size_t N, bool kIsStatus, class Result, class... Arguments>
Result deadEntry(Arguments...) noexcept {
    reportMisuse("an entry of an unloaded engine's table was called");
    return failure<Result, kIsStatus>(kNotSupported);
}

/// Whether a table is being filled for the engine loaded in it, or emptied of an unloaded one.
enum class Liveness { kLive, kDead };

/// Fills the table of slot K, all but its version. The words of the entries that the runtime never
/// calls are null.
template <size_t K>
struct Table {
    Table(CInterfaceFunctionTable& table, Liveness liveness)
        : words(table.words), live(liveness == Liveness::kLive) {
        std::fill(std::begin(words) + 1, std::end(words), Word{0});
        installReferences();
        installProjects();
        installData();
    }

    Word (&words)[CInterfaceFunctionTable::kWordCount];
    const bool live;

    template <auto kBody, WhenFailed kWhenFailed = WhenFailed::kDoesNothing,
              template <size_t, class> class Kind, size_t N, class Result, class... Arguments>
    void install(Kind<N, Result(Arguments...)> entry) {
        static_assert(std::is_same_v<decltype(kBody), Result (*)(Arguments...)>);
        constexpr bool kIsStatus =
            std::is_same_v<decltype(entry), StatusEntry<N, Result(Arguments...)>>;
        words[N] = live ? reinterpret_cast<Word>(
                              &gate<K, N, kIsStatus, kBody, kWhenFailed, Result, Arguments...>)
                        : reinterpret_cast<Word>(&deadEntry<N, kIsStatus, Result, Arguments...>);
    }

    template <auto kBody, class Entry>
    void installUnfailing(Entry entry) {
        install<kBody, WhenFailed::kDoesItsWork>(entry);
    }

    template <template <size_t, class> class Kind, size_t N, class Result, class... Arguments>
    void installUnsupported(Kind<N, Result(Arguments...)> entry) {
        install<&unsupported<Result, Arguments...>>(entry);
    }

    void installReferences();
    void installProjects();
    void installData();
};

template <size_t K>
void Table<K>::installReferences() {
    using namespace entries;
    using namespace references;
    install<openEngine>(kOpenEngine);
    install<openConfiguredEngine>(kOpenConfiguredEngine);
    install<startEngine>(kStartEngine);
    installUnfailing<closeEngine>(kCloseEngine);

    install<openApp>(kOpenAppRef);
    install<checkApp>(kAppEntry60);
    install<getAppProperty>(kGetAppProperty);
    install<setAppProperty>(kSetAppProperty);
    install<invokeAppMethod>(kInvokeAppMethod);
    install<propertyType<Kind::kApp>>(kGetAppPropertyType);
    install<methodArgType>(kGetAppMethodArgType);
    installUnfailing<closeApp>(kCloseAppRef);

    install<openVAV>(kOldOpenVAVRef);
    install<openVAV>(kOpenVAVRef);
    install<openVAV>(kOpenVAVRefByName);
    install<getVAVProperty>(kGetVAVProperty);
    install<invokeVAVMethod>(kInvokeVAVMethod);
    install<propertyType<Kind::kVAV>>(kGetVAVPropertyType);
    install<prepareVAV>(kPrepareVAV);
    install<unprepareVAV>(kUnprepareVAV);
    install<preCallVAV>(kPreCallVAV);
    install<callVAV>(kCallVAV);
    install<callVAV>(kCallVAV2017);
    install<prepareClassInput>(kPrepareClassInput);
    installUnfailing<closeVAV>(kCloseVAVRef);
    installUnsupported(kSetVAVProperty);
    installUnsupported(kGetVAVMethodArgType);
}

template <size_t K>
void Table<K>::installProjects() {
    using namespace entries;
    using namespace references;
    using Project = ProjectEntries<Kind::kProject>;
    install<openProject>(kOpenProject);
    install<Project::getProperty>(kGetProjectProperty);
    install<Project::setProperty>(kSetProjectProperty);
    install<Project::invokeMethod>(kInvokeProjectMethod);
    install<propertyType<Kind::kProject>>(kGetProjectPropertyType);
    install<Project::methodArgType>(kGetProjectMethodArgType);
    installUnfailing<closeProject>(kCloseProject);

    using Item = ProjectEntries<Kind::kProjectItem>;
    install<Item::getProperty>(kGetProjectItemProperty);
    install<Item::setProperty>(kSetProjectItemProperty);
    install<Item::invokeMethod>(kInvokeProjectItemMethod);
    install<propertyType<Kind::kProjectItem>>(kGetProjectItemPropertyType);
    install<Item::methodArgType>(kGetProjectItemMethodArgType);
    installUnfailing<closeProjectItem>(kCloseProjectItem);
}

template <size_t K>
void Table<K>::installData() {
    using namespace entries;
    install<terminalType>(kGetTerminalType);
    install<numericKind>(kGetNumericKind);
    install<underlyingType>(kGetUnderlyingType);
    install<isWrappedType>(kIsWrappedType);

    install<stringFromBytes>(kLStrFromPtr);
    install<resizeString>(kResizeLStr);
    install<pathFromBytes>(kPathFromPtr);
    install<pathFromCString>(kPathFromCString);
    install<pathToString>(kPathToLStr);
    installUnfailing<disposeString>(kDisposeLStr);
    installUnfailing<disposePath>(kDisposePath);
    installUnfailing<copyBytes>(kCopyBytes);

    install<allocateArray>(kAllocateData);
    install<arrayElement>(kGetArrayElementPtr);
    install<clusterElement>(kGetClusterElementPtr);
    install<firstArrayElement>(kFirstArrayElement);
    install<nextArrayElement>(kNextArrayElement);
    install<firstFieldType>(kFirstClusterElementType);
    install<nextField>(kNextClusterElement);
    installUnfailing<disposeData>(kDisposeData);

    install<objectOfData>(kGetClassObjectRef);
    install<adoptClassInput>(kAdoptClassInput);
}

template <size_t... K>
constexpr auto fillers(std::index_sequence<K...>) {
    return std::array{+[](CInterfaceFunctionTable& table) { Table<K>{table, Liveness::kLive}; }...};
}

}  // namespace

int32_t firstTableVersion(size_t entry) {
    if (entry < entries::kAppEntry60.kNumber) return 1;
    int32_t first = 0;
    for (const Release& release : kReleases) {
        if (entry >= release.firstEntry && entry <= release.lastEntry) first = release.version;
    }
    return first;
}

void fillTable(size_t slot, CInterfaceFunctionTable& table) {
    static constexpr auto kFillers = fillers(std::make_index_sequence<kEngineSlots>());
    kFillers.at(slot)(table);
}

void killTable(CInterfaceFunctionTable& table) {
    Table<0>{table, Liveness::kDead};
}

}  // namespace kzengine
