// Parsing and running a script of the command language on a 32-page book in
// memory: the part of a script run that comes before saving and committing.
#include "Commands/CommandParser.hpp"
#include "Commands/CommandRunner.hpp"
#include "ThirtyTwoPages.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using benchmarks::thirtyTwoPages;

// Twenty command lines, with comments, a fence and bodies over several lines.
const std::string script = R"(```plumet
# the look of the book
size 20
min-size 12
font Andika
align left
line-height 1.4
trim square-8.5
title en «Little Fox and the Moon»
title fr <<< Le petit renard et la lune >>>
back-text en <<<
A story about a fox who wanted the moon.

# For readers of four and up
>>>
art-style <<< soft watercolour, warm evening light >>>
character fox name en Fox name fr Renard <<< a small red fox with a white tail tip >>>
character owl name en "Old Owl" <<<
a grey owl
with round glasses
>>>
cover colour #F4EBD9
cover front 3
language add de
language remove de
size 18
align center
check
```)";

void BM_ParseScript(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(plumet::CommandParser::parse(script));
}
BENCHMARK(BM_ParseScript);

void BM_RunScriptOn32Pages(benchmark::State &state) {
    const plumet::Book book = thirtyTwoPages();
    for (auto _ : state) {
        plumet::CommandRunner runner(book, "/nonexistent/book");
        runner.run(script);
        benchmark::DoNotOptimize(runner.book);
    }
}
BENCHMARK(BM_RunScriptOn32Pages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
