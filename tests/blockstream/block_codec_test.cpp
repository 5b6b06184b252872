// The fast inflate path against zlib's uncompress(): the same verdict and the same bytes.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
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

decoded decode(const bytes& source, bool reference)
{
    bytes dest(BLOCK_COMPRESSED_MAX);
    std::uint64_t length = dest.size();
    int status = reference ? block_uncompress_zlib(dest.data(), &length, source.data(), source.size())
                           : block_uncompress(dest.data(), &length, source.data(), source.size());
    dest.resize(status == Z_OK ? length : 0);
    return {status, dest};
}

void expect_same_as_zlib(const bytes& source, const std::string& what)
{
    decoded fast = decode(source, false);
    decoded reference = decode(source, true);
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
    bad_window[0] = 0x88;                         // CINFO 8: window above 32 KiB
    bad_window[1] = static_cast<unsigned char>(31 - (0x88 * 256 % 31)); // keep the header check valid
    bytes bad_check = valid;
    bad_check[1] ^= 1;                            // header check fails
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
        {"stored", [] {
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

TEST(BlockCodec, FastPathAgreesWithZlibOnMutatedBlocks)
{
    std::mt19937 random(42);
    for (int trial = 0; trial < 8000; ++trial) {
        bytes source = test::zlib_compress(loop_content(1 + random() % 13000, trial));
        switch (trial % 4) {
        case 0:  // flip a few bits
            for (unsigned flips = 1 + random() % 3; flips > 0; --flips) {
                source[random() % source.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
            }
            break;
        case 1:  // overwrite a byte
            source[random() % source.size()] = static_cast<unsigned char>(random());
            break;
        case 2:  // cut short
            source.resize(random() % source.size());
            break;
        default:  // append bytes
            for (unsigned extra = 1 + random() % 8; extra > 0; --extra) {
                source.push_back(static_cast<unsigned char>(random()));
            }
            break;
        }
        expect_same_as_zlib(source, "trial " + std::to_string(trial));
        if (HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace redtrace
