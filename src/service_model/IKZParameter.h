#pragma once

#include <memory>

#include "service_model/Foundation.h"
#include "service_model/ParameterType.h"
#include "service_model/TerminalOutputType.h"

namespace ws::shared {

/// The typed value of a terminal, or of an element of an array or cluster.
///
/// type() tells the class, so a static_cast by it is safe. Nothing locks: any number of threads may
/// use the const operations at once, cloning and rendering among them, while none changes the tree.
class WSRUNTIME_API IKZParameter {
public:
    IKZParameter(const IKZParameter&) = delete;
    IKZParameter& operator=(const IKZParameter&) = delete;

    // The order of the virtual operations is part of the binary interface.

    virtual ~IKZParameter();

    /// A parameter of the same type, name and shape, which the caller owns. Only timestamps and
    /// class objects carry their values over. Never null: throws std::bad_alloc.
    virtual IKZParameter* cloneYourself() const = 0;

    virtual bool IsValueSet() const = 0;

    /// Gives up an engine object that is held as the value.
    virtual void ReleaseValue() {}

    /// The value of a scalar, string or timestamp as text. Arrays and clusters leave `out` alone.
    virtual void GetStringValue(String& out, StatusChain& status) const = 0;

    /// Renders the value, behind its name if `withName` is set and the output type is XML or JSON.
    /// Whether that replaces `out` or is appended to it depends on the class and the output type.
    virtual void GetTerminalModeOutput(TerminalOutputType outputType, bool withName, String& out,
                                       StatusChain& status) const = 0;

    std::unique_ptr<IKZParameter> clone() const {
        return std::unique_ptr<IKZParameter>(cloneYourself());
    }

    ParameterType type() const noexcept { return type_; }
    const String& name() const noexcept { return name_; }
    void SetName(const String& name);

    /// The type that a descriptor names, in any letter case; Unsupported for an unknown name.
    static ParameterType FromStringToType(const String& text);

    /// "Unsupported", whatever the type.
    static String FromTypeToString(ParameterType type);

protected:
    explicit IKZParameter(ParameterType type);
    /// For a clone: the name is copied once, into a buffer of its own size.
    WSRUNTIME_LOCAL IKZParameter(ParameterType type, const String& name);

    /// The last step of every cloneYourself: gives the clone this name and hands it out.
    WSRUNTIME_LOCAL IKZParameter* finishClone(std::unique_ptr<IKZParameter> copy) const;

private:
    static constexpr void pinLayout() {
        ZUD_ASSERT_OFFSET(IKZParameter, type_, ox::zud::kWord);
        ZUD_ASSERT_OFFSET(IKZParameter, name_, 2 * ox::zud::kWord);
    }

    const ParameterType type_;
    String name_;
};

}  // namespace ws::shared
