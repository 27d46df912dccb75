/*
 * Keeps the sessions in one map, with mutex_ held for each access. Reading and changing variables
 * go through use, which finds a live session and restarts its idle time; its pointer is good only
 * while the lock is held. Expired sessions stay in the map, unseen by use, until makeRoom or
 * destroy removes them.
 */
#include "web_server/SessionStore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace wshost {
namespace {

// Sixteen bytes become 32 digits; the byte 175 gives "af", from 175 / 16 = 10 and 175 % 16 = 15.
// Without entropy it throws, so no predictable id is handed out.
std::string randomId() {
    unsigned char bytes[16];
    if (getentropy(bytes, sizeof bytes) != 0) {
        throw std::system_error(errno, std::generic_category(), "getentropy");
    }
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string id;
    for (const unsigned char byte : bytes) id += {kDigits[byte / 16], kDigits[byte % 16]};
    return id;
}

}  // namespace

std::string SessionStore::create(std::chrono::seconds idleTime) {
    std::string id = randomId();
    const std::lock_guard lock(mutex_);
    if (sessions_.size() >= kMaxSessions) makeRoom();
    sessions_.emplace(id, Session{idleTime, Clock::now(), {}});
    return id;
}

// Sacrifices a live session only if none has expired. The map must not be empty, since erasing
// end() is undefined; create calls this only when the store is full.
void SessionStore::makeRoom() {
    const auto now = Clock::now();
    const auto isExpired = [now](const auto& entry) { return entry.second.hasExpired(now); };
    if (std::erase_if(sessions_, isExpired) > 0) return;
    sessions_.erase(std::min_element(sessions_.begin(), sessions_.end(), [](auto& a, auto& b) {
        return a.second.lastUse < b.second.lastUse;
    }));
}

SessionStore::Session* SessionStore::use(std::string_view id) {
    const auto now = Clock::now();
    const auto found = sessions_.find(id);
    // An expired session is refused before lastUse is touched, so a late request cannot revive it.
    if (found == sessions_.end() || found->second.hasExpired(now)) return nullptr;
    found->second.lastUse = now;
    return &found->second;
}

bool SessionStore::exists(std::string_view id) {
    const std::lock_guard lock(mutex_);
    return use(id) != nullptr;
}

void SessionStore::destroy(std::string_view id) {
    const std::lock_guard lock(mutex_);
    sessions_.erase(std::string(id));
}

SessionStore::Variables SessionStore::variables(std::string_view id) {
    const std::lock_guard lock(mutex_);
    const Session* session = use(id);
    return session != nullptr ? session->variables : Variables();
}

Code SessionStore::write(std::string_view id, std::string_view name, std::string_view value) {
    const std::lock_guard lock(mutex_);
    Session* session = use(id);
    if (session == nullptr) return Code::kNoSession;

    // Counts the state after the write, leaving out the value to be replaced. With 256 variables,
    // overwriting one still counts 256 and passes, but a new name makes 257 and is refused with
    // nothing changed.
    size_t count = 1;
    size_t bytes = name.size() + value.size();
    for (const auto& [otherName, otherValue] : session->variables) {
        if (otherName == name) continue;
        ++count;
        bytes += otherName.size() + otherValue.size();
    }
    if (count > kMaxVariables || bytes > kMaxSessionBytes) return Code::kSessionFull;
    session->variables.insert_or_assign(std::string(name), std::string(value));
    return Code::kSuccess;
}

void SessionStore::erase(std::string_view id, std::string_view name) {
    const std::lock_guard lock(mutex_);
    if (Session* session = use(id)) session->variables.erase(std::string(name));
}

}  // namespace wshost
