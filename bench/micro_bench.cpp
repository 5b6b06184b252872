// micro-bench: the per-block and per-byte costs of reading a trace, in isolation.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/byte_histogram.h"
#include "bench/trace_pattern.h"
#include "blockstream/block_format.h"
#include "blockstream/block_reader.h"
#include "blockstream/block_writer.h"
#include "report/record_count.h"
#include "tracefile/trace_format.h"

namespace {

using namespace redtrace;
using namespace redtrace::bench;

constexpr std::uint32_t STREAM_RECORDS = 8;  // records in the in-memory block stream

// Typical codes of one corpus warrior: range(0) picks the variant (0 default, 1 less
// compressible), range(1) the warrior and so the noise level.
std::vector<std::uint8_t> sample_codes(std::uint32_t variant, std::uint32_t warrior, std::size_t count)
{
    std::vector<std::uint8_t> codes(count);
    pattern_state state = pattern_start(pattern_seed(variant, warrior),
                                        variant == 0 ? default_shape(warrior) : less_compressible_shape(warrior));
    pattern_fill(state, codes);
    return codes;
}

// The blocks of STREAM_RECORDS full records, as the block writer lays them out back to back.
struct block_stream {
    std::vector<unsigned char> bytes;
    std::uint64_t logical;
};

block_stream make_block_stream(std::uint32_t variant, std::uint32_t warrior)
{
    std::vector<std::uint8_t> codes = sample_codes(variant, warrior, std::size_t{STREAM_RECORDS} * MAX_RECORD_LENGTH);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (file == nullptr) {
        std::perror("open_memstream");
        std::exit(1);
    }
    auto writer = std::make_unique<block_writer>();
    writer->file = file;
    writer->fill = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        block_put_byte(*writer, codes[i]);
        if ((i + 1) % MAX_RECORD_LENGTH == 0) {
            block_flush(*writer);
        }
    }
    block_flush(*writer);
    std::fclose(file);
    block_stream stream{std::vector<unsigned char>(buffer, buffer + size), codes.size()};
    std::free(buffer);
    return stream;
}

// The block reader itself: length field, data read through stdio, uncompress, totals.
void bm_block_read(benchmark::State& state)
{
    block_stream stream =
        make_block_stream(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    std::FILE* file = fmemopen(stream.bytes.data(), stream.bytes.size(), "rb");
    if (file == nullptr) {
        state.SkipWithError("fmemopen failed");
        return;
    }
    auto reader = std::make_unique<block_reader>();
    reader->file = file;
    for (auto _ : state) {
        std::rewind(file);
        std::uint64_t produced = 0;
        while (block_read(*reader)) {
            produced += reader->produced;
        }
        benchmark::DoNotOptimize(produced);
    }
    std::fclose(file);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.logical));
    state.counters["ratio"] = double(stream.logical) / double(stream.bytes.size());
}

// Walks the in-memory stream's length fields and hands every block's data to `inflate`.
template <typename Inflate>
std::uint64_t inflate_stream(const block_stream& stream, unsigned char* out, Inflate inflate)
{
    std::uint64_t produced = 0;
    std::size_t at = 0;
    while (at < stream.bytes.size()) {
        std::uint64_t length = load_u64_le(stream.bytes.data() + at);
        at += BLOCK_LENGTH_FIELD_SIZE;
        produced += inflate(stream.bytes.data() + at, length, out);
        at += length;
    }
    return produced;
}

// zlib's uncompress() on the same blocks, without the reader around it.
void bm_zlib_uncompress(benchmark::State& state)
{
    block_stream stream =
        make_block_stream(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    auto out = std::make_unique<unsigned char[]>(BLOCK_COMPRESSED_MAX);
    for (auto _ : state) {
        std::uint64_t produced =
            inflate_stream(stream, out.get(), [](const unsigned char* in, std::size_t length, unsigned char* dest) {
                uLongf size = BLOCK_COMPRESSED_MAX;
                return uncompress(dest, &size, in, static_cast<uLong>(length)) == Z_OK ? std::uint64_t{size} : 0;
            });
        benchmark::DoNotOptimize(produced);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.logical));
}

// libdeflate on the same blocks: what the inflate step can cost at best on one core.
void bm_libdeflate(benchmark::State& state)
{
    block_stream stream =
        make_block_stream(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    auto out = std::make_unique<unsigned char[]>(BLOCK_COMPRESSED_MAX);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::uint64_t produced = inflate_stream(
            stream, out.get(), [decompressor](const unsigned char* in, std::size_t length, unsigned char* dest) {
                std::size_t size = 0;
                return libdeflate_zlib_decompress(decompressor, in, length, dest, BLOCK_COMPRESSED_MAX, &size) ==
                               LIBDEFLATE_SUCCESS
                           ? std::uint64_t{size}
                           : 0;
            });
        benchmark::DoNotOptimize(produced);
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.logical));
}

// Counting one full record with one table: runs of equal codes chain on one counter.
void bm_count_naive(benchmark::State& state)
{
    std::vector<std::uint8_t> record = sample_codes(static_cast<std::uint32_t>(state.range(0)), 0, MAX_RECORD_LENGTH);
    byte_histogram counts{};
    for (auto _ : state) {
        count_bytes_naive(counts, record);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counts);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record.size()));
}

// The analysis's own counting kernel on one full record: four tables, the checks, the totals and
// the pair-matrix cell, as trace-report runs it.
void bm_count_record(benchmark::State& state)
{
    std::vector<std::uint8_t> record = sample_codes(static_cast<std::uint32_t>(state.range(0)), 0, MAX_RECORD_LENGTH);
    auto counts = std::make_unique<code_counts>();
    pair_cell cell{0, 0};
    for (auto _ : state) {
        long bad = count_record(*counts, record, cell);
        benchmark::DoNotOptimize(bad);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counts->checksum);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(record.size()));
}

// {variant, warrior}: the cleanest and the noisiest default warrior, and a less compressible one.
void block_cases(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"variant", "warrior"})->Args({0, 0})->Args({0, 7})->Args({1, 0});
}

BENCHMARK(bm_block_read)->Apply(block_cases);
BENCHMARK(bm_zlib_uncompress)->Apply(block_cases);
BENCHMARK(bm_libdeflate)->Apply(block_cases);
BENCHMARK(bm_count_naive)->ArgName("variant")->Arg(0)->Arg(1);
BENCHMARK(bm_count_record)->ArgName("variant")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
