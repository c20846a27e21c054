// Speed of the line flow as the layout engine uses it: a balanced paragraph
// in a box, and the cloud search's ten balanced trial widths.

#include "Layout/Fonts.hpp"
#include "Layout/LineFlow.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace plumet;

// Sixty words of picture-book prose.
const char *kParagraph =
    "Once upon a time a small fox lived at the edge of a quiet green wood. Every morning she "
    "walked down to the river to watch the water run over the stones, and every evening she "
    "climbed the hill behind her den to count the first stars. One day a grey heron landed "
    "beside her and asked her where the river went after it left the wood.";

LineFlow::Params bookStyle() {
    LineFlow::Params p;
    p.font = "Andika";
    p.size = 18;
    return p;
}

void BM_FlowBalancedParagraph(benchmark::State &state) {
    Fonts::registerBundled();
    auto units = TextUnits::parse(kParagraph);
    auto p = bookStyle();
    LineFlow::Band band{0, 300};
    std::size_t lines = 0;
    for (auto _ : state) {
        auto flow = LineFlow::flow(units, p, {.top = 0, .bottom = 100000}, band);
        lines = flow.lines.size();
        benchmark::DoNotOptimize(flow);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FlowBalancedParagraph)->Unit(benchmark::kMicrosecond);

// The cloud search: ten balanced flows from the widest trial width down to
// the narrowest, each in a band (0, w), as for a block 360 points wide.
void BM_CloudSearchTenBalancedFlows(benchmark::State &state) {
    Fonts::registerBundled();
    auto units = TextUnits::parse(kParagraph);
    auto p = bookStyle();
    double maxW = std::min(52 * LineFlow::averageCharWidth(units, p), 360.0);
    double minW = std::min(std::max(7 * p.size, 0.32 * 360), maxW);
    for (auto _ : state) {
        for (int j = 0; j < 10; ++j) {
            double w = maxW - (maxW - minW) * j / 9;
            auto flow =
                LineFlow::flow(units, p, {.top = 0, .bottom = 100000}, LineFlow::Band{0, w});
            benchmark::DoNotOptimize(flow);
        }
    }
}
BENCHMARK(BM_CloudSearchTenBalancedFlows)->Unit(benchmark::kMicrosecond);

// What a trial width narrower than a word costs: moving down to the cloud
// search's far bottom, with one band for all lines (the cloud search) and
// with a band function (text on the picture's light area).
void BM_FlowWordWiderThanBand(benchmark::State &state) {
    Fonts::registerBundled();
    auto units = TextUnits::parse("Supercalifragilisticexpialidocious");
    auto p = bookStyle();
    LineFlow::Band band{0, 60};
    auto function = [band](double, double) { return std::optional<LineFlow::Band>(band); };
    const bool constant = state.range(0) == 1;
    for (auto _ : state) {
        const LineFlow::Options room{.top = 0, .bottom = 100000};
        auto flow = constant ? LineFlow::flow(units, p, room, band)
                             : LineFlow::flow(units, p, room, function);
        benchmark::DoNotOptimize(flow);
    }
    state.SetLabel(constant ? "one band" : "band function");
}
BENCHMARK(BM_FlowWordWiderThanBand)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A text far longer than its place: one paragraph of the argument's bytes
// (the picture-book prose over and over) set into ten lines of 300 points, as
// a check lays out a page that holds a pasted book. A text is set only as
// far as its place can show, so the time stays that of the ten lines
// however long the text; the shaping of all of it, and lines that each
// looked through all of it, made it grow with the text and the lines.
void BM_FlowTextFarLongerThanItsPlace(benchmark::State &state) {
    Fonts::registerBundled();
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0)))
        text += std::string(kParagraph) + " ";
    text.resize(static_cast<std::size_t>(state.range(0)));
    auto units = TextUnits::parse(text);
    auto p = bookStyle();
    const double bottom = 10 * p.size * p.lineHeight;
    std::size_t lines = 0;
    for (auto _ : state) {
        auto flow = LineFlow::flow(units, p, {.top = 0, .bottom = bottom}, LineFlow::Band{0, 300});
        auto split = LineFlow::splitText(units, flow);
        lines = flow.lines.size();
        benchmark::DoNotOptimize(split);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_FlowTextFarLongerThanItsPlace)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(15 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
