#pragma once

#include <cstdint>

namespace test {

/// The interface of the library that SharedLibraryTest.cpp loads.
class ISample {
public:
    static constexpr uint32_t kId = 7;

    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual int references() const = 0;

protected:
    ~ISample() = default;
};

}  // namespace test
