// What tracing costs in allocations and conversions. The runs with tracing on show that the counts
// would notice a cost.

#include <memory>

#include <benchmark/benchmark.h>

#include "Deployment.h"
#include "support/Allocations.h"
#include "support/TraceCapture.h"
#include "trace/Trace.h"

namespace bench {
namespace {

using namespace ox::traceengine;

constexpr int kIterations = 100;

enum class Tracing { kNoEngine, kOff, kOn };

/// Holds for the loggers that are made while the result lives.
std::unique_ptr<test::TraceCapture> configure(Tracing tracing) {
    if (tracing == Tracing::kNoEngine) return nullptr;
    auto capture = std::make_unique<test::TraceCapture>();
    if (tracing == Tracing::kOn) {
        capture->enableAll("ridor");
        capture->enableAll("dovivu");
    }
    return capture;
}

/// Reports the cheapest call of `work`: others include a first use, or another thread's doing.
template <class Work>
void count(benchmark::State& state, Work work) {
    test::Cost least = test::costOf(work);
    for (auto _ : state) {
        const test::Cost cost = test::costOf(work);
        if (cost.allocations < least.allocations) least = cost;
    }
    state.counters["allocations"] = static_cast<double>(least.allocations);
    state.counters["conversions"] = static_cast<double>(least.conversions);
}

/// A function that does nothing but trace: "In", a line with a converted argument, and "Out".
void traceLines(benchmark::State& state, Tracing tracing) {
    const auto capture = configure(tracing);
    TraceChannel channel;
    channel.reset(std::make_unique<MyTraceLogger>("ridor", false));
    const Tag tag{&channel, 1};
    const ws::String name = L"Toolbox";
    count(state, [&] {
        const FunctionTraceGuard trace(tag, "traceLines");
        TRACE_MESSAGE(tag, trace.where(), "Starting [%s]", ws::ANSIString(name).c_str());
    });
    channel.reset();
}
BENCHMARK_CAPTURE(traceLines, off, Tracing::kOff)->Iterations(kIterations);
BENCHMARK_CAPTURE(traceLines, on, Tracing::kOn)->Iterations(kIterations);

/// A whole request, from its URL to its document.
void request(benchmark::State& state, const char* directory, const char* url, Tracing tracing) {
    const auto capture = configure(tracing);
    Deployment service(directory);
    count(state, [&] { Deployment::render(service.request(url)); });
}

void cRequest(benchmark::State& state, Tracing tracing) {
    request(state, EXAMPLES "/Toolbox", "/add/2/3", tracing);
}
BENCHMARK_CAPTURE(cRequest, noEngine, Tracing::kNoEngine)->Iterations(kIterations);
BENCHMARK_CAPTURE(cRequest, off, Tracing::kOff)->Iterations(kIterations);
BENCHMARK_CAPTURE(cRequest, on, Tracing::kOn)->Iterations(kIterations);

void vavRequest(benchmark::State& state, Tracing tracing) {
    request(state, EXAMPLES "/Sensors", "/scale/2.5/4", tracing);
}
BENCHMARK_CAPTURE(vavRequest, noEngine, Tracing::kNoEngine)->Iterations(kIterations);
BENCHMARK_CAPTURE(vavRequest, off, Tracing::kOff)->Iterations(kIterations);
BENCHMARK_CAPTURE(vavRequest, on, Tracing::kOn)->Iterations(kIterations);

}  // namespace
}  // namespace bench
