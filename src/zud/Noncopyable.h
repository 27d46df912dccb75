#pragma once

namespace ox::zud {

/// An empty base that takes copying away from its derived class.
class Noncopyable {
public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;

protected:
    constexpr Noncopyable() = default;
    ~Noncopyable() = default;
};

}  // namespace ox::zud
