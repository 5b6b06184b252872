// Tests of the trace-shaped encoder: zlib's uncompress() must give back every content exactly.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "blockstream/block_format.h"
#include "blockstream/fast_deflate.h"

namespace redtrace {
namespace {

using bytes = std::vector<std::uint8_t>;

struct encoded {
    bytes stream;
};

encoded encode(const bytes& content)
{
    bytes out(FAST_DEFLATE_OUTPUT_ROOM + 16, 0xEE);
    std::size_t length = fast_deflate(content, out.data());
    // the encoder must stay inside the room it asks for
    for (std::size_t i = FAST_DEFLATE_OUTPUT_ROOM; i < out.size(); ++i) {
        EXPECT_EQ(out[i], 0xEE) << "wrote past the output room at " << i;
    }
    out.resize(length);
    return {out};
}

// Decodes with zlib alone, with the reader's capacity.
void expect_zlib_gives_back(const bytes& content, const std::string& what)
{
    encoded e = encode(content);
    ASSERT_LE(e.stream.size(), content.size() + FAST_DEFLATE_STORED_OVERHEAD) << what;
    ASSERT_LE(e.stream.size(), BLOCK_COMPRESSED_MAX) << what;
    bytes back(BLOCK_COMPRESSED_MAX);
    uLongf length = back.size();
    ASSERT_EQ(uncompress(back.data(), &length, e.stream.data(), e.stream.size()), Z_OK) << what;
    back.resize(length);
    ASSERT_EQ(back, content) << what;
}

bytes random_codes(std::size_t size, unsigned low, unsigned high, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned> pick(low, high);
    bytes out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(pick(rng));
    }
    return out;
}

// Loops of a few codes, changing now and then, with rare noise: what a warrior executes.
bytes looping_codes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    bytes out;
    while (out.size() < size) {
        bytes body = random_codes(1 + rng() % 12, 0, 150, static_cast<std::uint32_t>(rng()));
        std::size_t repeats = 1 + rng() % 400;
        for (std::size_t r = 0; r < repeats && out.size() < size; ++r) {
            for (std::uint8_t c : body) {
                out.push_back(rng() % 97 == 0 ? static_cast<std::uint8_t>(rng() % 151) : c);
            }
        }
    }
    out.resize(size);
    return out;
}

TEST(FastDeflate, EveryContentComesBackThroughUncompress)
{
    const std::size_t sizes[] = {0, 1, 2, 3, 4, 5, 8, 9, 257, 258, 259, 260, 4096, 11999, 12000};
    for (std::size_t size : sizes) {
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            std::string at = " size " + std::to_string(size) + " seed " + std::to_string(seed);
            expect_zlib_gives_back(random_codes(size, 0, 150, seed), "random codes" + at);
            expect_zlib_gives_back(random_codes(size, 0, 255, seed), "random bytes" + at);
            expect_zlib_gives_back(random_codes(size, 0, 3, seed), "four codes" + at);
            expect_zlib_gives_back(looping_codes(size, seed), "loops" + at);
            expect_zlib_gives_back(bytes(size, static_cast<std::uint8_t>(seed * 50)), "one code" + at);
        }
    }
}

TEST(FastDeflate, MutatedLoopsComeBack)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        bytes content = looping_codes(1 + rng() % 12000, static_cast<std::uint32_t>(rng()));
        for (auto m = static_cast<int>(rng() % 20); m > 0; --m) {
            std::size_t at = rng() % content.size();
            switch (rng() % 3) {
            case 0: content[at] = static_cast<std::uint8_t>(rng()); break;
            case 1: content.erase(content.begin() + static_cast<long>(at)); break;
            default: content.insert(content.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng() % 151));
            }
            if (content.empty()) {
                content.push_back(0);
            }
        }
        content.resize(std::min<std::size_t>(content.size(), BLOCK_DATA_SIZE));
        expect_zlib_gives_back(content, "mutation round " + std::to_string(round));
    }
}

// Random bytes cannot be coded in fewer than 8 bits each: the block must fall back to a stored
// block and stay within the reader's limit.
TEST(FastDeflate, IncompressibleContentFallsBackToAStoredBlock)
{
    bytes content = random_codes(BLOCK_DATA_SIZE, 0, 255, 11);
    encoded e = encode(content);
    EXPECT_EQ(e.stream.size(), BLOCK_DATA_SIZE + FAST_DEFLATE_STORED_OVERHEAD);
    expect_zlib_gives_back(content, "random bytes");
}

// The point of the encoder: a loop compresses to a tiny fraction of its size.
TEST(FastDeflate, ShortLoopsBecomeLongMatches)
{
    bytes content;
    const std::uint8_t loop[] = {22, 24, 89, 3, 150};
    while (content.size() < BLOCK_DATA_SIZE) {
        content.push_back(loop[content.size() % sizeof loop]);
    }
    encoded e = encode(content);
    // 12000 / 258 matches of at most 3 bytes each, plus header, literals and trailer
    EXPECT_LT(e.stream.size(), 200u);
    expect_zlib_gives_back(content, "loop");
}

// Traces written by earlier versions must stay the bytes later versions write: a faster encoder
// has to make the same choices. The digest covers every kind of block: loops (matches at the
// two recent distances and hashed ones, lengths capped at 258), noise (literals), short blocks
// whose matches end within a few bytes of the content's end, and incompressible blocks (stored).
TEST(FastDeflate, WritesTheSameBytesAsEver)
{
    std::mt19937 rng(2026);
    uLong digest = crc32(0, Z_NULL, 0);
    std::size_t total = 0;
    auto add = [&](const bytes& content) {
        encoded e = encode(content);
        const unsigned char length[4] = {static_cast<unsigned char>(e.stream.size()),
                                         static_cast<unsigned char>(e.stream.size() >> 8), 0, 0};
        digest = crc32(digest, length, sizeof length);
        digest = crc32(digest, e.stream.data(), static_cast<uInt>(e.stream.size()));
        total += e.stream.size();
    };
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::size_t size = seed % 4 == 0 ? seed : 1 + rng() % BLOCK_DATA_SIZE;
        add(looping_codes(size, seed));
        add(random_codes(size, 0, 3, seed));
        add(random_codes(size % 300, 0, 150, seed));
        add(bytes(size, static_cast<std::uint8_t>(seed)));
    }
    add(random_codes(BLOCK_DATA_SIZE, 0, 255, 5));
    EXPECT_EQ(total, 207967u);
    EXPECT_EQ(digest, 981349840u);
}

}  // namespace
}  // namespace redtrace
