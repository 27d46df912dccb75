#include "engine/Value.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/Handles.h"
#include "engine/Internals.h"

namespace kzengine {
namespace {

size_t roundUp(size_t size, size_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

Type addressSized(TypeCode code) {
    return {code, sizeof(void*), alignof(void*)};
}

Type wrapped(Type inner) {
    Type type(kWrappedCode, inner.size, inner.alignment);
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

void disposeElements(const Type& array, void* block, size_t first) {
    for (size_t i = first, end = elementCount(array, block); i < end; ++i) {
        elementOf(array, block, i).dispose();
    }
}

}  // namespace

size_t elementsOffset(const Type& array) {
    return roundUp(array.dimensions * sizeof(int32_t), array.parts.front().alignment);
}

size_t elementCount(const Type& array, const void* block) {
    size_t count = 1;
    for (uint32_t i = 0; i < array.dimensions; ++i) {
        count *= std::max(static_cast<const int32_t*>(block)[i], 0);
    }
    return count;
}

Type Type::otherNumber() {
    return {TypeCode::kOtherNumber1, 2 * sizeof(double), alignof(double)};
}

Type Type::string() {
    return addressSized(kStringCode);
}

Type Type::path() {
    return addressSized(kPathCode);
}

Type Type::object() {
    return {kObjectCode, sizeof(ObjectHandle), alignof(ObjectHandle)};
}

Type Type::cluster(std::vector<Type> fields) {
    Type type(kClusterCode, 0, 1);
    for (Type& field : fields) {
        field.offset = roundUp(type.size, field.alignment);
        field.hasNextField = &field != &fields.back();
        type.size = field.offset + field.size;
        type.alignment = std::max(type.alignment, field.alignment);
    }
    type.size = roundUp(type.size, type.alignment);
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

// A path is held like a string.
std::string Value::text() const {
    if (type_->code == kObjectCode) return stateOfObject(raw<ObjectHandle>());
    if (type_->code != kPathCode) expect(kStringCode);
    return std::string(viewOfHandle(raw<HostStringHandle>()));
}

void Value::set(std::string_view text) const {
    if (type_->code == kObjectCode) {
        disposeObject(std::exchange(raw<ObjectHandle>(), newObject(text)));
        return;
    }
    if (type_->code != kPathCode) expect(kStringCode);
    if (storeText(raw<HostStringHandle>(), text) != 0) throw std::bad_alloc();
}

Value Value::operator[](size_t index) const {
    if (type_->code == kWrappedCode) return Value(type_->parts.front(), data_)[index];
    if (type_->code == kArrayCode) {
        require(index < count(), "an array was indexed past its end");
        return elementOf(*type_, *raw<Handle>(), index);
    }
    expect(kClusterCode);
    require(index < type_->parts.size(), "a cluster was indexed past its end");
    const Type& field = type_->parts[index];
    return {field, static_cast<char*>(data_) + field.offset};
}

size_t Value::count() const {
    Handle handle = expect(kArrayCode).raw<Handle>();
    return handle == nullptr ? 0 : elementCount(*type_, *handle);
}

void Value::resize(std::initializer_list<int32_t> sizes) const {
    auto& handle = expect(kArrayCode).raw<Handle>();
    require(sizes.size() == type_->dimensions, "an array was given the wrong number of sizes");
    const size_t newCount = elementCount(*type_, sizes.begin());
    if (handle != nullptr) disposeElements(*type_, *handle, newCount);
    const uint64_t bytes = elementsOffset(*type_) + uint64_t{newCount} * type_->parts.front().size;
    if (resizeBlock(handle, bytes) != 0) throw std::bad_alloc();
    std::copy(sizes.begin(), sizes.end(), static_cast<int32_t*>(*handle));
}

void Value::dispose() const noexcept {
    const TypeCode code = type_->code;
    if (code == kObjectCode) {
        disposeObject(std::exchange(raw<ObjectHandle>(), ObjectHandle{}));
    } else if (code == kStringCode || code == kPathCode) {
        DSDisposeHandle(std::exchange(raw<HostStringHandle>(), nullptr));
    } else if (code == kArrayCode) {
        if (raw<Handle>() != nullptr) disposeElements(*type_, *raw<Handle>(), 0);
        DSDisposeHandle(std::exchange(raw<Handle>(), nullptr));
    } else {
        for (const Type& part : type_->parts) {
            Value(part, static_cast<char*>(data_) + part.offset).dispose();
        }
    }
}

Variable::Variable(const Type& type) : Value(type, new std::byte[type.size]()) {}

Variable::~Variable() {
    dispose();
    delete[] static_cast<std::byte*>(data());
}

}  // namespace kzengine
