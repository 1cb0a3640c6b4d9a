// Cost of answering one page request: percent-decoding, lookup, Brotli unpacking.
#include <benchmark/benchmark.h>

#include "brotli_decoder.h"
#include "embedded_resources.h"
#include "page_store.h"

namespace {

// Built on the first call and then shared by the serve cases, so later lookups don't pay for its
// construction.
const hollowgate::PageStore& store() {
    static const hollowgate::PageStore pages(
        {{.path = "/index.html", .compressed = hollowgate::embedded::compressed_page()}});
    return pages;
}

void serve(benchmark::State& state, const char* path) {
    for (auto _ : state) benchmark::DoNotOptimize(store().lookup(path));
}

// Unpacks the same embedded page without going through the store, as a figure to set beside the
// serve cases.
void unpack_only(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            hollowgate::brotli_decompress(hollowgate::embedded::compressed_page()));
    }
}

}  // namespace

BENCHMARK_CAPTURE(serve, index_html, "/index.html");
BENCHMARK_CAPTURE(serve, root, "/");
// Percent-decoded, this is "/some where/else/", which isn't the one path the store is given.
BENCHMARK_CAPTURE(serve, escaped_unknown, "/some%20where/else/");
BENCHMARK(unpack_only);
BENCHMARK_MAIN();
