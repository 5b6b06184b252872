// compress-bench: block compressors on trace-like content, ratio and MB/s side by side.
//
// Cuts the default and the less compressible corpus content into 12000-byte blocks and
// compresses every block with each candidate: the trace encoder of the writer, zlib's
// compress2() at the default level and at level 1, and libdeflate's zlib-format compressor at
// levels 1 to 12. Every block is checked once with zlib's uncompress() before the timed runs.
// Prints, per corpus and candidate, the ratio (content / compressed lengths) and the median
// MB/s of content over the runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "bench/trace_pattern.h"
#include "blockstream/block_format.h"
#include "blockstream/fast_deflate.h"

namespace {

using namespace redtrace;
using namespace redtrace::bench;

// The content is made of this many stretches, each with its own seed and shape.
constexpr std::uint32_t WARRIORS = 8;
// Handed to zlib and libdeflate as their output limit. The trace encoder receives only a pointer,
// so the buffer must also be large enough for whatever it writes for one block.
constexpr std::size_t OUT_ROOM = 16384;

// Compresses one block into out (OUT_ROOM bytes); returns the length, 0 on failure.
using compressor = std::function<std::size_t(const std::uint8_t*, std::size_t, unsigned char*)>;

// A named way to compress one block; --only selects by the start of the name.
struct candidate {
    std::string name;
    compressor run;
};

// The seeds depend only on the corpus and the warrior number, so all candidates compress the same
// bytes.
std::vector<std::uint8_t> make_content(bool less, std::size_t total)
{
    std::vector<std::uint8_t> content(total);
    std::size_t share = total / WARRIORS;
    for (std::uint32_t w = 0; w < WARRIORS; ++w) {
        pattern_state state =
            pattern_start(pattern_seed(less ? 1 : 0, w), less ? less_compressible_shape(w) : default_shape(w));
        std::size_t begin = w * share;
        // The last warrior takes what the division leaves over: with a total of 1003 the share is
        // 125, and the last stretch runs from 875 to 1003.
        std::size_t end = w + 1 == WARRIORS ? total : begin + share;
        pattern_fill(state, std::span<std::uint8_t>(content.data() + begin, end - begin));
    }
    return content;
}

// This is the timed work. Each block overwrites out and only the lengths are kept. A failed block
// would add 0 and flatter the ratio, so check_all has to pass first.
std::size_t compress_all(const candidate& c, const std::vector<std::uint8_t>& content, unsigned char* out)
{
    std::size_t total = 0;
    for (std::size_t at = 0; at < content.size(); at += BLOCK_DATA_SIZE) {
        // The last block may be shorter than the others.
        std::size_t size = std::min(BLOCK_DATA_SIZE, content.size() - at);
        total += c.run(content.data() + at, size, out);
    }
    return total;
}

// Uses the same block cuts as compress_all, so what is checked is what is timed.
bool check_all(const candidate& c, const std::vector<std::uint8_t>& content, unsigned char* out)
{
    std::vector<unsigned char> back(BLOCK_COMPRESSED_MAX);
    for (std::size_t at = 0; at < content.size(); at += BLOCK_DATA_SIZE) {
        std::size_t size = std::min(BLOCK_DATA_SIZE, content.size() - at);
        std::size_t length = c.run(content.data() + at, size, out);
        // uncompress reads the room from produced and writes the length back, so it is set anew
        // for each block.
        uLongf produced = back.size();
        // The order matters: the length is checked before uncompress reads that many bytes, and
        // memcmp runs only once the sizes agree. A block longer than BLOCK_COMPRESSED_MAX fails
        // even if it would decompress correctly.
        if (length == 0 || length > BLOCK_COMPRESSED_MAX || uncompress(back.data(), &produced, out, length) != Z_OK ||
            produced != size || std::memcmp(back.data(), content.data() + at, size) != 0) {
            std::fprintf(stderr, "compress-bench: %s: block at %zu does not come back\n", c.name.c_str(), at);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t mb = 12;
    int runs = 3;
    std::string only;
    bool usage = false;
    // Arguments are read in pairs of option and value, so a last option without its value leads to
    // the usage text.
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) {
            usage = true;
        } else if (std::strcmp(argv[i], "--mb") == 0) {
            mb = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        } else {
            usage = true;
        }
    }
    // strtoul and atoi return 0 for text that is not a number, which is rejected here along with a
    // real 0.
    if (usage || mb == 0 || runs < 1) {
        std::fprintf(stderr, "usage: compress-bench [--mb N] [--runs N] [--only NAME-PREFIX]\n");
        return 2;
    }

    std::vector<candidate> candidates;
    candidates.push_back({"trace encoder", [](const std::uint8_t* in, std::size_t size, unsigned char* out) {
                              return fast_deflate(std::span<const std::uint8_t>(in, size), out);
                          }});
    // Z_DEFAULT_COMPRESSION is -1, which zlib treats as level 6, hence the name in the table.
    for (int level : {Z_DEFAULT_COMPRESSION, 1}) {
        std::string name = level == Z_DEFAULT_COMPRESSION ? "zlib default (6)" : "zlib 1";
        candidates.push_back({name, [level](const std::uint8_t* in, std::size_t size, unsigned char* out) {
                                  // compress2 takes the room in length and replaces it with the
                                  // compressed length, so each call starts again from OUT_ROOM.
                                  uLongf length = OUT_ROOM;
                                  return compress2(out, &length, in, size, level) == Z_OK ? std::size_t{length} : 0;
                              }});
    }
    // Owns the libdeflate compressors. The candidates hold bare pointers to them, so they are
    // freed only after the last measurement.
    std::vector<libdeflate_compressor*> compressors;
    for (int level = 1; level <= 12; ++level) {
        libdeflate_compressor* state = libdeflate_alloc_compressor(level);
        if (state == nullptr) {
            std::fprintf(stderr, "compress-bench: libdeflate level %d: out of memory\n", level);
            return 1;
        }
        // One compressor per level serves every block, so its allocation is not timed, whereas
        // compress2 sets up and releases its state on every call.
        compressors.push_back(state);
        candidates.push_back({"libdeflate " + std::to_string(level),
                              [state](const std::uint8_t* in, std::size_t size, unsigned char* out) {
                                  return libdeflate_zlib_compress(state, in, size, out, OUT_ROOM);
                              }});
    }

    std::vector<unsigned char> out(OUT_ROOM);
    for (bool less : {false, true}) {
        std::vector<std::uint8_t> content = make_content(less, mb * 1000 * 1000);
        std::printf("%s corpus: %zu MB in %zu-byte blocks, median of %d runs\n", less ? "less compressible" : "default",
                    mb, BLOCK_DATA_SIZE, runs);
        std::printf("  %-18s %8s %10s\n", "compressor", "ratio", "MB/s");
        for (const candidate& c : candidates) {
            // Compares only as many characters as the prefix has. Without --only that is none, so
            // every candidate matches; "libdeflate 1" selects level 1 and also 10, 11 and 12.
            if (c.name.compare(0, only.size(), only) != 0) {
                continue;
            }
            // Runs before the clock starts, so decompression is not in the times. One bad block
            // ends the program with status 1.
            if (!check_all(c, content, out.data())) {
                return 1;
            }
            std::vector<double> seconds;
            std::size_t compressed = 0;
            for (int r = 0; r < runs; ++r) {
                auto start = std::chrono::steady_clock::now();
                compressed = compress_all(c, content, out.data());
                seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(seconds.begin(), seconds.end());
            // With an even number of runs this is the slower of the two middle times.
            double median = seconds[seconds.size() / 2];
            // MB here is 1,000,000 bytes, as in the size passed to make_content: 12 MB in 0.1 s
            // print as 120.0.
            std::printf("  %-18s %8.1f %10.1f\n", c.name.c_str(),
                        static_cast<double>(content.size()) / static_cast<double>(compressed),
                        static_cast<double>(content.size()) / 1e6 / median);
            // Shows each row as soon as it is measured, even when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        }
    }
    for (libdeflate_compressor* state : compressors) {
        libdeflate_free_compressor(state);
    }
    return 0;
}
