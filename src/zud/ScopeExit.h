#pragma once

#include <utility>

#include "zud/Noncopyable.h"

namespace ox::zud {

/// Runs an action when its scope is left, however that happens. The action must not throw.
template <class Action>
class [[nodiscard]] ScopeExit : private Noncopyable {
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit() {  // NOLINT(bugprone-exception-escape)
        if (armed_) action_();
    }

    /// Calls the action off, for one that undoes work which has now succeeded.
    void dismiss() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

}  // namespace ox::zud
