/*
 * Lays out packed engine data and reads, writes, resizes and frees values in place by that layout.
 * The Type factories fix sizes and offsets once, and Value follows them from a raw address,
 * copying with load and store because the address may be unaligned. Strings, paths, arrays and
 * objects sit in the data as handles, so changing one means loading the handle, working on it and
 * storing it back. Variable provides zeroed memory for a whole value and disposes of its contents
 * before freeing it.
 */
#include "engine/Value.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/Handles.h"
#include "engine/Internals.h"

namespace kzengine {
namespace {

Type addressSized(TypeCode code) {
    return {code, sizeof(void*)};
}

// The inner type keeps offset 0 and the wrapper takes its size, so both describe the same bytes at
// the same address.
Type wrapped(Type inner) {
    Type type(kWrappedCode, inner.size);
    type.parts.push_back(std::move(inner));
    return type;
}

Type waveform(Type y) {
    Type error = Type::cluster({Type::of<bool>(), Type::of<int32_t>(), Type::string()});
    return wrapped(
        Type::cluster({Type::of<Timestamp>(), Type::of<double>(), std::move(y), std::move(error)}));
}

void require(bool condition, const char* misuse) {
    if (condition) return;
    reportMisuse(misuse);
    throw std::logic_error(misuse);
}

Value elementOf(const Type& array, void* block, size_t index) {
    const Type& element = array.parts.front();
    return {element, static_cast<char*>(block) + elementsOffset(array) + index * element.size};
}

// Takes the count from the block's own sizes, so it must run before new sizes are written. Nothing
// happens when first is at or past that count.
void disposeElements(const Type& array, void* block, size_t first) {
    for (size_t i = first, end = elementCount(array, block); i < end; ++i) {
        elementOf(array, block, i).dispose();
    }
}

}  // namespace

size_t elementsOffset(const Type& array) {
    constexpr size_t kWord = sizeof(void*);
    // Rounds up to whole words: with 8-byte words, one or two dimensions give 8 and three give 16.
    return (array.dimensions * sizeof(int32_t) + kWord - 1) / kWord * kWord;
}

size_t elementCount(const Type& array, const void* block) {
    size_t count = 1;
    for (uint32_t i = 0; i < array.dimensions; ++i) {
        // A negative size counts as zero, which makes the product zero rather than a huge unsigned
        // number.
        count *= std::max(static_cast<const int32_t*>(block)[i], 0);
    }
    return count;
}

Type Type::otherNumber() {
    return {TypeCode::kOtherNumber1, 2 * sizeof(double)};
}

Type Type::string() {
    return addressSized(kStringCode);
}

Type Type::path() {
    return addressSized(kPathCode);
}

Type Type::object() {
    return {kObjectCode, sizeof(ObjectHandle)};
}

Type Type::cluster(std::vector<Type> fields) {
    Type type(kClusterCode, 0);
    for (Type& field : fields) {
        // Offsets are running sums: bool, int32_t and a string with an 8-byte handle land at 0, 1
        // and 5, for a size of 13. The test for the last field needs the vector intact, so the
        // move waits until after the loop.
        field.offset = type.size;
        field.hasNextField = &field != &fields.back();
        type.size += field.size;
    }
    type.parts = std::move(fields);
    return type;
}

Type Type::array(Type element, uint32_t dimensions) {
    Type type = addressSized(kArrayCode);
    type.parts.push_back(std::move(element));
    type.dimensions = dimensions;
    return type;
}

Type Type::analogWaveform(Type sample) {
    return waveform(array(std::move(sample)));
}

Type Type::digitalWaveform() {
    return waveform(wrapped(cluster({array(of<uint32_t>()), array(of<uint8_t>(), 2)})));
}

const Value& Value::expect(TypeCode code) const {
    require(type_->code == code, "a value was used as one of another type");
    return *this;
}

void Value::expectAligned(size_t alignment) const {
    require(reinterpret_cast<uintptr_t>(data_) % alignment == 0,
            "packed data was reached as if it were aligned");
}

// A path is held like a string.
std::string Value::text() const {
    if (type_->code == kObjectCode) return stateOfObject(load<ObjectHandle>());
    if (type_->code != kPathCode) expect(kStringCode);
    return std::string(viewOfHandle(load<HostStringHandle>()));
}

void Value::set(std::string_view text) const {
    if (type_->code == kObjectCode) {
        // The new object is made and stored before the old one goes, so an exception from
        // newObject leaves the value as it was.
        const auto old = load<ObjectHandle>();
        store(newObject(text));
        disposeObject(old);
        return;
    }
    if (type_->code != kPathCode) expect(kStringCode);
    auto handle = load<HostStringHandle>();
    const int32_t error = storeText(handle, text);
    store(handle);
    if (error != 0) throw std::bad_alloc();
}

Value Value::operator[](size_t index) const {
    // Unwraps first, so an index on a waveform reaches the fields of its cluster directly.
    if (type_->code == kWrappedCode) return Value(type_->parts.front(), data_)[index];
    if (type_->code == kArrayCode) {
        // A null handle counts as zero elements, so this check also protects the dereference
        // below.
        require(index < count(), "an array was indexed past its end");
        return elementOf(*type_, *load<Handle>(), index);
    }
    expect(kClusterCode);
    require(index < type_->parts.size(), "a cluster was indexed past its end");
    const Type& field = type_->parts[index];
    return {field, static_cast<char*>(data_) + field.offset};
}

size_t Value::count() const {
    const auto handle = expect(kArrayCode).load<Handle>();
    return handle == nullptr ? 0 : elementCount(*type_, *handle);
}

void Value::resize(std::initializer_list<int32_t> sizes) const {
    auto handle = expect(kArrayCode).load<Handle>();
    // Must come before elementCount, which reads one size per dimension from the list.
    require(sizes.size() == type_->dimensions, "an array was given the wrong number of sizes");
    const size_t newCount = elementCount(*type_, sizes.begin());
    // Shrinking {2, 3} to {1, 3} disposes of elements 3 to 5 while the block still holds them.
    // They become null, so disposing of them again after a failed resize is harmless.
    if (handle != nullptr) disposeElements(*type_, *handle, newCount);
    // Widened before multiplying, so the product cannot wrap at 32 bits.
    const uint64_t bytes = elementsOffset(*type_) + uint64_t{newCount} * type_->parts.front().size;
    const int32_t error = resizeBlock(handle, bytes);
    // Stored even on an error, so that the value keeps the handle resizeBlock left; the old sizes
    // then stay in place.
    store(handle);
    if (error != 0) throw std::bad_alloc();
    std::copy(sizes.begin(), sizes.end(), static_cast<int32_t*>(*handle));
}

void Value::dispose() const noexcept {
    const TypeCode code = type_->code;
    if (code == kObjectCode) {
        disposeObject(load<ObjectHandle>());
        store(ObjectHandle{});
    } else if (code == kStringCode || code == kPathCode) {
        DSDisposeHandle(load<HostStringHandle>());
        store(HostStringHandle{});
    } else if (code == kArrayCode) {
        const auto handle = load<Handle>();
        if (handle != nullptr) disposeElements(*type_, *handle, 0);
        DSDisposeHandle(handle);
        store(Handle{});
    } else {
        // Numbers have no parts and fall through untouched; clusters and wrapped types recurse
        // into theirs.
        for (const Type& part : type_->parts) {
            Value(part, static_cast<char*>(data_) + part.offset).dispose();
        }
    }
}

Variable::Variable(const Type& type) : Value(type, new std::byte[type.size]()) {}

Variable::~Variable() {
    // Handles inside the bytes must be freed before the bytes that hold them.
    dispose();
    delete[] static_cast<std::byte*>(data());
}

}  // namespace kzengine
