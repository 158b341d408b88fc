// Every store rewrites its whole file on each change: encoding must stay cheap for large catalogues.
#include <benchmark/benchmark.h>

#include "model/JsonText.h"
#include "model/NumberText.h"

namespace {

using sonvarex::Json;

// Builds a document of the given number of records, each with a nested one-element segment list.
// The sens quotients mix short and long numbers: entry 0 gives 8388607, entry 1 gives 4194303.5,
// and entry 2 a repeating fraction.
Json catalogue(int entries)
{
    Json list = Json::array();
    for (int i = 0; i < entries; ++i)
        list.push_back(Json{{"name", "Record " + std::to_string(i)},
                            {"freq", 48000},
                            {"sens", 8388607.0 / (i + 1)},
                            {"segments", Json::array({Json{{"name", "Seg 1"}, {"time", 0.25 * i}, {"index", i}}})}});
    return Json{{"nextId", entries + 1}, {"records", list}};
}

void BM_RealText(benchmark::State& state)
{
    // The value moves on each pass, 0.1 and then 1.3345678901234, so the loop formats differing
    // numbers and not one repeated input.
    double x = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sonvarex::realText(x));
        x += 1.2345678901234;
    }
}
BENCHMARK(BM_RealText);

void BM_EncodeCatalogue(benchmark::State& state)
{
    const Json document = catalogue(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(sonvarex::encodeJson(document));
}
BENCHMARK(BM_EncodeCatalogue)->Arg(100)->Arg(5000);

void BM_DecodeCatalogue(benchmark::State& state)
{
    // The text is encoded once, ahead of the loop, so only decoding is timed.
    const std::string text = sonvarex::encodeJson(catalogue(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(sonvarex::decodeJson(text));
}
BENCHMARK(BM_DecodeCatalogue)->Arg(100)->Arg(5000);

} // namespace
