#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "web_server/Errors.h"

namespace wshost {

/// The sessions of one service, in memory and bounded in number and size. Every use of a session
/// prolongs it. An id that is unknown or has expired names no session. Thread-safe.
class SessionStore {
public:
    using Variables = std::map<std::string, std::string, std::less<>>;

    static constexpr size_t kMaxSessions = 1024;
    static constexpr size_t kMaxVariables = 256;
    static constexpr size_t kMaxSessionBytes = 64 << 10;
    static constexpr std::chrono::seconds kDefaultIdleTime = std::chrono::minutes(30);

    /// Returns the new id, 128 random bits. In a full store the least recently used session goes.
    std::string create(std::chrono::seconds idleTime);
    bool exists(std::string_view id);
    void destroy(std::string_view id);

    /// A copy; empty without a session.
    Variables variables(std::string_view id);
    Code write(std::string_view id, std::string_view name, std::string_view value);
    void erase(std::string_view id, std::string_view name);

private:
    using Clock = std::chrono::steady_clock;

    struct Session {
        std::chrono::seconds idleTime;
        Clock::time_point lastUse;
        Variables variables;

        bool hasExpired(Clock::time_point now) const { return now - lastUse > idleTime; }
    };

    // These need mutex_.
    Session* use(std::string_view id);
    void makeRoom();

    std::mutex mutex_;
    std::map<std::string, Session, std::less<>> sessions_;  // guarded by mutex_
};

}  // namespace wshost
