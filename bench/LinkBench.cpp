// The link's share of one sampling tick, without the protocol's fixed pause: purge, write "GET",
// read five tokens byte by byte, convert them. It runs five times a second for as long as the
// operator samples, on the window's thread.

#include <benchmark/benchmark.h>

#include "FakeLink.h"
#include "NumberConversion.h"

namespace {

using namespace pidterm;

void BM_QuerySample(benchmark::State& state) {
    test::FakeLink link;
    link.channel.onWrite = [](const std::string& written, test::FakeSerialChannel& ch) {
        if (written == "CONNECT\r") ch.Feed("OK!");
        if (written == "GET_ALL_PARAMS\r") ch.Feed("40 10 2 3 100 50 20 5 255 4 ");
        if (written == "GET\r") ch.Feed("-12345 15 -2048 1023 -7 ");
    };
    if (!link.protocol.ConnectRegulator("bench")) state.SkipWithError("no connection");

    for (auto _ : state) {
        link.log.events.clear();  // the fakes' record is not part of the link's cost
        const Sample s = link.protocol.QuerySample();
        benchmark::DoNotOptimize(s.Temperature(link.protocol.T_Divisor()));
    }
}
BENCHMARK(BM_QuerySample);

void BM_TokenToInt(benchmark::State& state) {
    const char* tokens[] = {"-2147483648", "25", "\t-7", "12abc", ""};
    for (auto _ : state) {
        for (const char* t : tokens)
            benchmark::DoNotOptimize(TokenToInt(t));
    }
}
BENCHMARK(BM_TokenToInt);

}  // namespace
