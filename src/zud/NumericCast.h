#pragma once

#include <cstdint>

#include "zud/Exception.h"

namespace ox::zud {

/// The same number without a sign; a negative one throws OutOfRange.
inline uint32_t NumericCast(int32_t value) {
    if (value < 0) throwHere(exception::OutOfRange());
    return static_cast<uint32_t>(value);
}

}  // namespace ox::zud
