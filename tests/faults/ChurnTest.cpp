#include <array>
#include <random>

#include "faults/Workload.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr std::chrono::seconds kDuration{2};

/// The service with handle h is at h - 1.
constexpr std::array kServices = {Kind::kC, Kind::kC, Kind::kDevelopmentContext,
                                  Kind::kPrivateContext};

class Churn : public WorkloadTest {
protected:
    struct Tally {
        std::atomic<int> answered = 0;
        std::atomic<int> unmatched = 0;  // by a service that was not started
        std::atomic<int> refused = 0;    // by the manager, after a match
    };

    void sendRequests(int client) {
        std::minstd_rand random(client + 1);
        // The slow clients make sure that changes meet requests under way, also on one processor.
        const std::chrono::milliseconds delay(client % 2 == 0 ? 0 : 3 * client);
        for (int count = 0; !done_ && !HasFailure(); ++count) {
            const size_t index = random() % kServices.size();
            const auto handle = static_cast<uint32_t>(index + 1);
            const std::string word = std::to_string(client) + '-' + std::to_string(count);
            const Reply reply = ask(handle, word, delay);

            Tally& tally = tallies_[index];
            if (reply.code == 0) {
                EXPECT_EQ(reply.content, rightAnswer(handle, word));
                ++tally.answered;
            } else if (reply.code == Response::kNoMatch) {
                ++tally.unmatched;
            } else if (reply.code == codes::kUnknownService) {
                ++tally.refused;
            } else {
                EXPECT_EQ(reply.code, codes::kVAVCallFailed);
                EXPECT_NE(kServices[index], Kind::kC);
                ++aborted_;
            }
            // Leaves room for the thread that changes the services, however few the processors.
            std::this_thread::yield();
        }
    }

    /// Any operation in any state. A service that is deleted is loaded again at its next turn.
    void change(size_t index, decltype(kStart) operation) {
        const auto handle = static_cast<uint32_t>(index + 1);
        const bool wasLoaded = loaded_[index];
        EXPECT_EQ(host_.call(operation, handle), wasLoaded ? 0 : codes::kUnknownService);
        if (!wasLoaded) {
            EXPECT_EQ(host_.load(workload(kServices[index], handle)), 0);
        }
        loaded_[index] = !wasLoaded || operation != kDelete;
    }

    bool hasSeenEverything() const {
        for (const Tally& tally : tallies_) {
            if (tally.answered == 0 || tally.unmatched == 0 || tally.refused == 0) return false;
        }
        return aborted_ > 0 && auxiliaryRuns_ > 2;
    }

    std::array<Tally, kServices.size()> tallies_;
    std::atomic<int> aborted_ = 0;
    std::atomic<bool> done_ = false;
    std::array<bool, kServices.size()> loaded_{};
};

TEST_F(Churn, EveryRequestGetsItsOwnAnswerOrARefusal) {
    for (size_t index = 0; index < kServices.size(); ++index) change(index, kStart);
    std::vector<std::future<void>> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.push_back(inBackground([this, client] { sendRequests(client); }));
    }

    const std::array operations = {kStart, kStart,    kResume,   kResume,
                                   kPause, kHardStop, kShutdown, kDelete};
    std::random_device random;
    const auto start = Clock::now();
    while (!HasFailure() && Clock::now() < start + (hasSeenEverything() ? kDuration : kPatience)) {
        change(random() % kServices.size(), operations[random() % operations.size()]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
    }
    done_ = true;
    for (auto& client : clients) client.get();

    EXPECT_TRUE(hasSeenEverything());
    host_.release();
    EXPECT_EQ(engineLeftovers(), "");
}

}  // namespace
}  // namespace test
