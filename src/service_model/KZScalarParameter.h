#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "service_model/IKZParameter.h"

namespace ws::shared {

/// A Boolean, integer or floating-point value. It is zero until it is set, and then stays set.
class WSRUNTIME_API KZScalarParameter final : public IKZParameter {
public:
    /// A type that is not a scalar's becomes Unsupported, so that type() never names another class.
    explicit KZScalarParameter(ParameterType type);
    ~KZScalarParameter() override;

    /// T must be as wide as type() says: see visitScalarType.
    template <class T>
    void SetValue(T newValue) noexcept {
        static_assert(std::is_arithmetic_v<T> && sizeof(T) <= sizeof value_);
        std::memcpy(value_.data(), &newValue, sizeof newValue);
        isSet_ = true;
    }

    /// T must be the type that visitScalarType gives for type().
    template <class T>
    T value() const noexcept {
        static_assert(std::is_arithmetic_v<T> && sizeof(T) <= sizeof value_);
        T result;
        std::memcpy(&result, value_.data(), sizeof result);
        return result;
    }

    /// Calls `visitor` with the value in its own C++ type.
    template <class Visitor>
    void visitValue(Visitor&& visitor) const {
        visitScalarType(type(), [&](auto zero) { visitor(value<decltype(zero)>()); });
    }

    // These move as many bytes as type() has, from or to memory of any alignment.
    void setFromBytes(const void* bytes) noexcept;
    void copyToBytes(void* bytes) const noexcept;

    /// The value in decimal, whatever the locale, with 7 significant digits for SGL and 16 for DBL;
    /// empty when it is not set. An infinity is "Infinity" for JSON and "Inf" otherwise.
    void GetStringValue(bool forJSON, String& out, StatusChain& status) const;

    IKZParameter* cloneYourself() const override;
    bool IsValueSet() const override { return isSet_; }
    void GetStringValue(String& out, StatusChain& status) const override;
    void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                               StatusChain& status) const override;

private:
    /// An unset parameter of this type and name, for cloneYourself.
    WSRUNTIME_LOCAL KZScalarParameter(ParameterType type, const String& name);

    alignas(uint64_t) std::array<std::byte, sizeof(uint64_t)> value_{};
    bool isSet_ = false;
};

}  // namespace ws::shared
