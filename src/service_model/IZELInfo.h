#pragma once

#include "service_model/Foundation.h"

namespace ws::shared {

/// What the Run entry of a C service gets: the terminals of the web method that was called. It
/// belongs to the request, and is valid until Run returns.
///
/// Values are passed by address: that of a String for String and Path terminals, of one byte for
/// Bool, and of the integer, float or double of the terminal's width for the numeric types. Names
/// are compared ignoring case. A call does nothing, and says nothing, when the terminal does not
/// exist, has the other direction or is of any other type.
class WSRUNTIME_API IZELInfo {
public:
    // The order of these is part of the binary interface.

    /// An input that the request did not give reads as 0 or as the empty text.
    virtual void GetInputValue(const String& terminalName, void* out) const = 0;
    virtual void SetOutputValue(const String& terminalName, const void* value) = 0;
    virtual const String& GetExtraText() const = 0;
    virtual const String& GetName() const = 0;

protected:
    ~IZELInfo() = default;
};

}  // namespace ws::shared
