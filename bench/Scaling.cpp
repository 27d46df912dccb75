// Work whose time should grow in proportion to its data. Each runs at two sizes.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Deployment.h"
#include "service_model/Escaping.h"

namespace bench {
namespace {

void atBothSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(10'000)->Arg(100'000);
}

void escape(benchmark::State& state, void (*escapeInPlace)(ws::String&)) {
    constexpr std::wstring_view kPattern = L"<a b=\"c/d\">R&D's\tlab</a>\n";
    ws::String original;
    for (int64_t i = 0; i < state.range(); ++i) original += kPattern[i % kPattern.size()];

    for (auto _ : state) {
        ws::String text = original;
        escapeInPlace(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK_CAPTURE(escape, XML, ws::shared::escapeXMLString)->Apply(atBothSizes);
BENCHMARK_CAPTURE(escape, JSON, ws::shared::escapeJSONString)->Apply(atBothSizes);

/// Fills its output only when the size changes, so that later runs time the runtime alone.
void ramp(kzengine::Call& call) {
    const auto count = static_cast<size_t>(call["count"].get<int32_t>());
    if (call["values"].count() == count) return;
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = static_cast<double>(i % 1000) / 8;
    call["values"].setElements(values);
}

/// Returns the URL that asks for an array of the benchmark's size.
std::string defineRamp(const benchmark::State& state) {
    using kzengine::Type;
    kzengine::define({.name = "Ramp",
                      .terminals = {{"count", 0, Type::of<int32_t>()},
                                    {"values", 1, Type::array(Type::of<double>())}},
                      .body = ramp});
    return "/ramp/" + std::to_string(state.range());
}

void decodeArray(benchmark::State& state) {
    const std::string url = defineRamp(state);
    Deployment service(ARRAYS);
    service.request(url);
    for (auto _ : state) service.request(url);
}
BENCHMARK(decodeArray)->Apply(atBothSizes);

void renderArray(benchmark::State& state) {
    const std::string url = defineRamp(state);
    Deployment service(ARRAYS);
    const test::Response response = service.request(url);
    if (Deployment::render(response).size() < state.range()) {
        throw std::runtime_error("the array is not in the document");
    }
    for (auto _ : state) Deployment::render(response);
}
BENCHMARK(renderArray)->Apply(atBothSizes);

}  // namespace
}  // namespace bench
