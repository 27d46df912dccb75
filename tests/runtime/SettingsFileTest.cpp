/*
 * Writes a shutdown budget to the ini file, then times how long a shutdown lets a request run that
 * ends only when it is aborted. Each measurement builds its own Host, so the file has to be on
 * disk before measureBudget() is called.
 */
#include <cstdlib>
#include <fstream>

#include "runtime/RuntimeTest.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr auto kDefaultBudget = 15s;

/// How long a new runtime lets a request go on before its shutdown aborts it.
std::chrono::milliseconds measureBudget() {
    Counter running;
    Host host;
    host.start({"S", 1, "Y_REST", {{"Endless", "WS", {}, [&](Call& call) {
                                        running.raise();
                                        EXPECT_TRUE(call.waitForAbort(kPatience));
                                    }}}});
    auto request = inBackground([&] { return host.request(1, "/Endless"); });
    EXPECT_TRUE(running.reaches(1));

    const auto start = steady_clock::now();
    host.call(kShutdown, 1);
    // Rounding up keeps a wait measured as 199.6 ms from missing the lower bound of 200 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(steady_clock::now() - start);
}

using SettingsFile = EngineTest;

TEST_F(SettingsFile, GivesEachStartUpItsShutdownBudget) {
    const char* etc = std::getenv("PRIVATE_ETC");
    ASSERT_NE(etc, nullptr) << "run this program through with_private_etc";
    const auto directory = std::filesystem::path(etc) / "dudavu/webservices";
    std::filesystem::create_directories(directory);

    for (const auto budget : {200ms, 1000ms}) {
        std::ofstream(directory / "webservices.ini")
            << "[WebServices]\nShutdownTimeout=" << budget.count() << '\n';
        const auto measured = measureBudget();
        EXPECT_GE(measured, budget);
        // The lower bound alone would also pass if the file were ignored and the 15 s applied.
        EXPECT_LT(measured, kDefaultBudget);
    }
}

}  // namespace
}  // namespace test
