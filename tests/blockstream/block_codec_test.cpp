// The fast inflate path against zlib's uncompress(): the same verdict and the same bytes.
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include "blockstream/block_codec.h"
#include "blockstream/block_format.h"
#include "tests/support/trace_bytes.h"

namespace redtrace {
namespace {

using test::bytes;

struct decoded {
    int status;
    bytes content;
};

decoded decode(const bytes& source, bool reference, std::size_t capacity = BLOCK_COMPRESSED_MAX)
{
    bytes dest(capacity);
    std::uint64_t length = dest.size();
    int status = reference ? block_uncompress_zlib(dest.data(), &length, source.data(), source.size())
                           : block_uncompress(dest.data(), &length, source.data(), source.size());
    dest.resize(status == Z_OK ? length : 0);
    return {status, dest};
}

void expect_same_as_zlib(const bytes& source, const std::string& what, std::size_t capacity = BLOCK_COMPRESSED_MAX)
{
    decoded fast = decode(source, false, capacity);
    decoded reference = decode(source, true, capacity);
    EXPECT_EQ(fast.status, reference.status) << what;
    EXPECT_EQ(fast.content, reference.content) << what;
}

bytes loop_content(std::size_t size, unsigned seed)
{
    bytes out(size);
    std::mt19937 random(seed);
    unsigned period = 3 + seed % 8;
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = random() % 50 == 0 ? static_cast<unsigned char>(random() % 151)
                                    : static_cast<unsigned char>((i % period) * 7);
    }
    return out;
}

// A zlib stream made with deflate's own parameters.
bytes deflate_with(const bytes& content, int window_bits, const bytes& dictionary = {})
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (!dictionary.empty()) {
        deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    bytes out(deflateBound(&stream, content.size()));
    stream.next_in = const_cast<unsigned char*>(content.data());
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(BlockCodec, FastPathAgreesWithZlibOnEveryKindOfBlock)
{
    bytes valid = test::zlib_compress(loop_content(12000, 1));
    bytes trailing = valid;
    trailing.insert(trailing.end(), {1, 2, 3, 4});
    bytes bad_window = valid;
    bad_window[0] = 0x88;                                                // CINFO 8: window above 32 KiB
    bad_window[1] = static_cast<unsigned char>(31 - (0x88 * 256 % 31));  // keep the header check valid
    bytes bad_check = valid;
    bad_check[1] ^= 1;  // header check fails
    bytes bad_adler = valid;
    bad_adler.at(bad_adler.size() - 1) ^= 1;
    struct named {
        std::string name;
        bytes source;
    };
    const std::vector<named> cases = {
        {"valid", valid},
        {"empty content", test::zlib_compress({})},
        {"content of 13213", test::zlib_compress(loop_content(13213, 2))},
        {"content of 13214", test::zlib_compress(loop_content(13214, 3))},
        {"trailing bytes", trailing},
        {"truncated", bytes(valid.begin(), valid.end() - 6)},
        {"no data", {}},
        {"header only", bytes(valid.begin(), valid.begin() + 2)},
        {"bad window", bad_window},
        {"bad header check", bad_check},
        {"bad adler-32", bad_adler},
        {"preset dictionary", deflate_with(loop_content(3000, 4), 15, {1, 2, 3, 4, 5})},
        {"small window", deflate_with(loop_content(5000, 5), 9)},
        {"raw deflate", deflate_with(loop_content(5000, 6), -15)},
        {"gzip wrapper", deflate_with(loop_content(5000, 7), 31)},
        {"stored",
         [] {
             bytes out(compressBound(1000));
             uLongf length = out.size();
             bytes content = loop_content(1000, 8);
             compress2(out.data(), &length, content.data(), content.size(), 0);
             out.resize(length);
             return out;
         }()},
    };
    for (const named& c : cases) {
        expect_same_as_zlib(c.source, c.name);
    }
}

// Whether libdeflate itself takes the block whole, so that block_uncompress answers from its fast
// path and never asks zlib.
bool fast_path_takes(const bytes& source, std::size_t capacity)
{
    static libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    bytes dest(capacity);
    std::size_t produced = 0;
    return libdeflate_zlib_decompress(decompressor, source.data(), source.size(), dest.data(), dest.size(),
                                      &produced) == LIBDEFLATE_SUCCESS;
}

// The deflate data of a zlib stream read on its own (no header, no trailer): its content, and
// how many bytes of `stream` from offset 2 it used; nothing when it is no complete deflate stream.
std::optional<std::pair<bytes, std::size_t>> raw_inflate(const bytes& stream)
{
    if (stream.size() < 2) {
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        return std::nullopt;
    }
    bytes out(2 * BLOCK_COMPRESSED_MAX);
    z.next_in = const_cast<unsigned char*>(stream.data() + 2);
    z.avail_in = static_cast<uInt>(stream.size() - 2);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    std::size_t used = z.total_in;
    out.resize(z.total_out);
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return std::make_pair(out, used);
}

// `stream` with its Adler-32 trailer rewritten for what its deflate data now holds, and cut just
// after it; nothing when the deflate data no longer decodes whole.
std::optional<bytes> resealed(bytes stream)
{
    auto inflated = raw_inflate(stream);
    if (!inflated) {
        return std::nullopt;
    }
    const auto& [content, used] = *inflated;
    stream.resize(2 + used);
    uLong adler = adler32(adler32(0, nullptr, 0), content.data(), static_cast<uInt>(content.size()));
    for (int shift = 24; shift >= 0; shift -= 8) {
        stream.push_back(static_cast<unsigned char>(adler >> shift));
    }
    return stream;
}

bytes stored_stream(const bytes& content)
{
    bytes out(compressBound(static_cast<uLong>(content.size())));
    uLongf length = out.size();
    compress2(out.data(), &length, content.data(), static_cast<uLong>(content.size()), 0);
    out.resize(length);
    return out;
}

// Mutations of valid blocks of every kind the reader can meet: valid streams whose content has
// changed, output room one byte short of the content or just enough, bad checksums, cuts inside
// the deflate data, and flipped, overwritten or appended bytes. The test counts which blocks the
// fast path takes whole and which go to zlib, and needs plenty of both in every kind that can
// reach them, so that neither side is compared with itself alone.
TEST(BlockCodec, FastPathAgreesWithZlibOnMutatedBlocks)
{
    enum kind { CHANGED_CONTENT, CHANGED_LENGTH, CHANGED_CHECKSUM, CUT_INSIDE_DATA, FLIPPED, APPENDED, KINDS };
    const char* const kind_names[KINDS] = {"changed content",  "changed length",
                                           "changed checksum", "cut inside the deflate data",
                                           "flipped bits",     "appended bytes"};
    struct tally {
        int fast = 0;
        int zlib = 0;
    };
    tally tallies[KINDS];
    int changed_and_valid = 0;  // fast-path blocks whose content is no longer the original one
    std::mt19937 random(42);
    for (int trial = 0; trial < 8000; ++trial) {
        const bytes content = loop_content(1 + random() % 13000, static_cast<unsigned>(trial));
        bytes source = trial % 3 == 0 ? stored_stream(content) : test::zlib_compress(content);
        std::size_t capacity = BLOCK_COMPRESSED_MAX;
        const std::size_t data_end = source.size() - 4;  // the Adler-32 trailer follows
        const auto kind = static_cast<enum kind>(trial % KINDS);
        switch (kind) {
        case CHANGED_CONTENT:  // a byte of the deflate data changed, the checksum made right again
            for (int attempt = 0; attempt < 20; ++attempt) {
                bytes changed = source;
                std::size_t at = 2 + random() % (data_end - 2);
                changed[at] ^= static_cast<unsigned char>(1u << (random() % 8));
                if (std::optional<bytes> valid = resealed(changed)) {
                    source = *valid;
                    break;
                }
            }
            break;
        case CHANGED_LENGTH:  // room for the content, or one byte, or many bytes, too few
            switch (random() % 3) {
            case 0: capacity = content.size(); break;
            case 1: capacity = content.size() - 1; break;
            default: capacity = random() % content.size(); break;
            }
            break;
        case CHANGED_CHECKSUM:
            if (random() % 4 == 0) {
                source[1] ^= static_cast<unsigned char>(1u << (random() % 8));  // the header's check
            } else {
                source[data_end + random() % 4] ^= static_cast<unsigned char>(1u << (random() % 8));
            }
            break;
        case CUT_INSIDE_DATA: source.resize(2 + random() % (data_end - 2)); break;
        case FLIPPED:
            for (auto flips = 1 + static_cast<unsigned>(random() % 3); flips > 0; --flips) {
                source[random() % source.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
            }
            break;
        default:
            for (unsigned extra = 1 + random() % 8; extra > 0; --extra) {
                source.push_back(static_cast<unsigned char>(random()));
            }
            break;
        }
        const bool fast = fast_path_takes(source, capacity);
        (fast ? tallies[kind].fast : tallies[kind].zlib) += 1;
        if (fast && kind == CHANGED_CONTENT && decode(source, true, capacity).content != content) {
            ++changed_and_valid;
        }
        expect_same_as_zlib(source, "trial " + std::to_string(trial) + ", " + kind_names[kind], capacity);
        if (HasFailure()) {
            break;
        }
    }
    int fast = 0;
    int zlib = 0;
    for (int k = 0; k < KINDS; ++k) {
        std::printf("%-28s fast path %5d, zlib %5d\n", kind_names[k], tallies[k].fast, tallies[k].zlib);
        fast += tallies[k].fast;
        zlib += tallies[k].zlib;
    }
    std::printf("changed contents taken whole by the fast path: %d\n", changed_and_valid);
    // Every trial of a kind is 1333 or 1334 blocks.
    EXPECT_GE(fast, 2500);
    EXPECT_GE(zlib, 2500);
    EXPECT_GE(changed_and_valid, 800);
    EXPECT_GE(tallies[CHANGED_LENGTH].fast, 300);  // just enough room
    EXPECT_GE(tallies[CHANGED_LENGTH].zlib, 600);  // too little: zlib's Z_BUF_ERROR stands
    EXPECT_GE(tallies[CHANGED_CHECKSUM].zlib, 1300);
    EXPECT_EQ(tallies[CHANGED_CHECKSUM].fast, 0);
    EXPECT_GE(tallies[CUT_INSIDE_DATA].zlib, 1300);
    EXPECT_EQ(tallies[CUT_INSIDE_DATA].fast, 0);
    EXPECT_GE(tallies[APPENDED].fast, 1300);
}

}  // namespace
}  // namespace redtrace
