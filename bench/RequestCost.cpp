// What one request costs the runtime, in figures that do not move with the machine: the
// allocations of the request, and, run under callgrind, its instructions. Only the runtime's three
// calls of a request are collected (matching, running and rendering, with the release of the
// matched copy): the web server's side around them is not.
//
//   request_cost            prints "C 46" and "VAV 59": the allocations of one request
//   valgrind --tool=callgrind --collect-atstart=no request_cost
//                           collects the instructions of kRequests requests of each service, into
//                           one dump per service

#include <valgrind/callgrind.h>

#include <cstdio>
#include <memory>

#include "Deployment.h"
#include "support/Allocations.h"

namespace bench {
namespace {

/// Enough for every cache and buffer that a first request fills to have settled.
constexpr int kWarmUps = 20;
constexpr int kRequests = 10;

/// Collects only while it lives.
class Collecting {
public:
    Collecting() { CALLGRIND_TOGGLE_COLLECT; }
    ~Collecting() { CALLGRIND_TOGGLE_COLLECT; }
    Collecting(const Collecting&) = delete;
    Collecting& operator=(const Collecting&) = delete;
};

/// One request, from its URL to its document, in the runtime's calls alone.
void request(Deployment& service, const char* url) {
    std::unique_ptr<ws::shared::VAVInfo> vav;
    {
        const Collecting collecting;
        vav = service.match(url);
    }
    test::RequestHandler handler(Deployment::kHandle);
    {
        const Collecting collecting;
        service.run(handler, *vav);
    }
    ws::String document;
    {
        const Collecting collecting;
        Deployment::render(*vav, document);
        vav.reset();
    }
}

/// Gives the allocations of one request, the fewest of kRequests.
size_t measure(const char* directory, const char* url) {
    Deployment service(directory);
    for (int i = 0; i < kWarmUps; ++i) request(service, url);
    CALLGRIND_ZERO_STATS;
    size_t fewest = SIZE_MAX;
    for (int i = 0; i < kRequests; ++i) {
        fewest = std::min(fewest, test::costOf([&] { request(service, url); }).allocations);
    }
    CALLGRIND_DUMP_STATS_AT(directory);
    return fewest;
}

}  // namespace
}  // namespace bench

int main() {
    std::printf("C %zu\n", bench::measure(EXAMPLES "/Toolbox", "/add/2/3"));
    std::printf("VAV %zu\n", bench::measure(EXAMPLES "/Sensors", "/scale/2.5/4"));
}
