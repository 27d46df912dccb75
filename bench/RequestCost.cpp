// What one request costs the runtime, in figures that do not move with the machine. Only the
// runtime's three calls of a request are measured (matching, running and rendering, with the
// release of the matched copy), not the web server's side around them.
//
//   request_cost [DIRECTORY]
//       prints "C 34" and "VAV 45": the allocations of one request
//   valgrind --tool=callgrind --collect-atstart=no --separate-threads=yes request_cost [DIRECTORY]
//       collects the instructions of kRequests requests of each service, in one dump for each;
//       scripts/bench also separates functions by their callers, to tell who called the libraries
//
// DIRECTORY holds the services Toolbox and Sensors, by default those of the build. A VAV request
// converts the path of its VAV, so its figures depend on the length of the directory's name.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Deployment.h"
#include "support/Allocations.h"

namespace bench {
namespace {

/// Enough for every cache and buffer that a first request fills to have settled.
constexpr int kWarmUps = 20;
constexpr int kRequests = 10;

/// Collects instructions, and counts allocations into `count`, while it lives.
class Measured {
public:
    explicit Measured(size_t& count) : count_(count), before_(test::costSoFar().allocations) {
        CALLGRIND_TOGGLE_COLLECT;
    }
    ~Measured() {
        CALLGRIND_TOGGLE_COLLECT;
        count_ += test::costSoFar().allocations - before_;
    }
    Measured(const Measured&) = delete;
    Measured& operator=(const Measured&) = delete;

private:
    size_t& count_;
    size_t before_;
};

/// One request, from its URL to its document. Gives its allocations.
size_t request(Deployment& service, const char* url) {
    size_t allocations = 0;
    std::unique_ptr<ws::shared::VAVInfo> vav;
    {
        const Measured measured(allocations);
        vav = service.match(url);
    }
    test::RequestHandler handler(Deployment::kHandle);
    {
        const Measured measured(allocations);
        service.run(handler, *vav);
    }
    ws::String document;
    {
        const Measured measured(allocations);
        Deployment::render(*vav, document);
        vav.reset();
    }
    return allocations;
}

/// Gives the allocations of one request, the fewest of kRequests.
size_t measure(const char* directory, const char* url) {
    Deployment service(directory);
    for (int i = 0; i < kWarmUps; ++i) request(service, url);
    CALLGRIND_ZERO_STATS;
    size_t fewest = SIZE_MAX;
    for (int i = 0; i < kRequests; ++i) fewest = std::min(fewest, request(service, url));
    CALLGRIND_DUMP_STATS_AT(directory);
    return fewest;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const std::string examples = argc > 1 ? argv[1] : EXAMPLES;
    std::printf("C %zu\n", bench::measure((examples + "/Toolbox").c_str(), "/add/2/3"));
    std::printf("VAV %zu\n", bench::measure((examples + "/Sensors").c_str(), "/scale/2.5/4"));
}
