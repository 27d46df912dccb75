#include "zud/Exception.h"

namespace ox::zud::exception {

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    return "unspecified exception";
}

int32_t Exception::errorCode() const noexcept {
    return -1;
}

}  // namespace ox::zud::exception
