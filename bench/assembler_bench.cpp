// assembler-bench: what assembling a warrior costs, and reading comments against reading bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "assembler/assemble.h"
#include "assembler/load_file_form.h"
#include "common/fatal.h"
#include "loader/warrior.h"

namespace {

using namespace redtrace;

// A 100-instruction warrior: labels, EQU names, expressions and three FOR blocks.
std::string hundred_instruction_source()
{
    // Once the FOR blocks unroll, this is 4 + 30 + 30 + 2 * 34 + 2 = 134 instructions, so a caller
    // has to set max_length at least that high.
    std::string source =
        ";redcode-94\n;name bench\n;author bench\n;assert CORESIZE == 8000\n"
        "step  EQU 2667\ngap   EQU (step*2)%CORESIZE\n"
        "start spl  1\n      mov  bomb, >ptr\n      add  #step, ptr\n      djn.f start, <ptr-gap\n";
    // The & pastes the loop counter onto the label, giving b01, b02 and so on. The next block
    // refers to b01, so renaming this label breaks it.
    source += "i     FOR 30\nb&i   dat  #i*step, $gap-i\n      ROF\n";
    source += "j     FOR 30\n      mov.i  {j, }b01+j\n      ROF\n";
    source += "k     FOR 34\n      sne  *k+step, @k-1\n      jmz  start, bomb\n      ROF\n";
    source += "ptr   dat  0, 0\nbomb  dat  #1, #1\n      end  start\n";
    return source;
}

// Times assemble_source alone: the source text is built once, before the loop.
void assemble_hundred(benchmark::State& state)
{
    const std::string source = hundred_instruction_source();
    redcode_parameters p;
    p.max_length = 200;
    for (auto _ : state) {
        assembly_result result = assemble_source(source, "bench", p);
        // The check runs in every iteration, so a source that stops assembling shows up as an
        // error and not as a very fast result. SkipWithError does not leave the loop by itself,
        // hence the break.
        if (!result.ok() || result.warrior.code.size() < 100) {
            state.SkipWithError("the bench warrior does not assemble");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(assemble_hundred)->Unit(benchmark::kMicrosecond);

// The loader on the same warrior's load-file text, for a ratio.
void load_hundred(benchmark::State& state)
{
    redcode_parameters p;
    p.max_length = 200;
    const assembly_result assembled = assemble_source(hundred_instruction_source(), "bench", p);
    redcode_warrior w = assembled.warrior;
    // Cuts the 134 assembled instructions to the first 100, and start 0 is inside whatever the cut
    // leaves.
    w.code.resize(100);
    w.start = 0;
    std::string text = format_load_file(w, p.core_size);
    for (auto _ : state) {
        // fmemopen takes a writable buffer, which is why text is not const. Opening and closing
        // the stream happen in each iteration and count in the time.
        std::FILE* stream = fmemopen(text.data(), text.size(), "r");
        warrior loaded{};
        load_warrior(stream, &loaded, 8000);
        std::fclose(stream);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(load_hundred)->Unit(benchmark::kMicrosecond);

// range(0) MB of comment lines of about 70 bytes around one instruction.
std::string comment_source(std::int64_t megabytes)
{
    const std::string line = "; a comment line as players write them, explaining what comes next\n";
    std::string source;
    source.reserve(static_cast<std::size_t>(megabytes) << 20);
    // Whole lines are added until the size is reached, so the text ends slightly above it: for 1
    // MB, 15651 lines of 67 bytes make 1048617 bytes, against 1048576.
    while (source.size() < (static_cast<std::size_t>(megabytes) << 20)) {
        source += line;
    }
    source += "mov 0, 1\n";
    return source;
}

// Uses the same text and byte count as find_lines, so the two MB/s figures compare directly.
void assemble_comments(benchmark::State& state)
{
    const std::string source = comment_source(state.range(0));
    for (auto _ : state) {
        assembly_result result = assemble_source(source, "bench", {});
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
// With 1 and 10 MB, a cost linear in the text shows as about ten times the time.
BENCHMARK(assemble_comments)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The floor: finding every line of the same text, which any reader of it must do.
void find_lines(benchmark::State& state)
{
    const std::string source = comment_source(state.range(0));
    for (auto _ : state) {
        std::size_t lines = 0;
        // The step ++at passes the newline just found. After the last one, at equals the end,
        // memchr searches zero bytes and returns null, which ends the loop.
        for (const char* at = source.data();
             (at = static_cast<const char*>(
                  std::memchr(at, '\n', static_cast<std::size_t>(source.data() + source.size() - at)))) != nullptr;
             ++at) {
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(find_lines)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The floor with a copy: reading the text into memory, as assemble_file does first.
void copy_text(benchmark::State& state)
{
    const std::string source = comment_source(state.range(0));
    for (auto _ : state) {
        // Allocating and freeing the copy are part of each iteration's time.
        std::string copy = source;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(copy_text)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
