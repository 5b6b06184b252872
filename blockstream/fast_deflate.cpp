// The trace-shaped zlib-stream encoder.
#include "blockstream/fast_deflate.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libdeflate.h>

namespace redtrace {

namespace {

constexpr std::size_t MIN_MATCH = 3;
constexpr std::size_t MAX_MATCH = 258;
constexpr std::size_t MAX_DISTANCE = 32768;
constexpr std::size_t HASH_MIN = 4;  // bytes a hashed candidate must share
constexpr unsigned HASH_BITS = 12;
constexpr std::uint32_t END_OF_BLOCK = 256;

// A code as it goes into the bit stream: the Huffman code bit-reversed (deflate packs codes
// from their first bit), extra bits above it, and the total number of bits.
struct bit_code {
    std::uint32_t bits;
    std::uint32_t count;
};

constexpr std::uint32_t reverse_bits(std::uint32_t code, std::uint32_t length)
{
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        out = out << 1 | (code >> i & 1);
    }
    return out;
}

// The fixed literal/length code of symbol 0..287.
constexpr bit_code fixed_symbol(std::uint32_t symbol)
{
    if (symbol < 144) {
        return {reverse_bits(0x30 + symbol, 8), 8};
    }
    if (symbol < 256) {
        return {reverse_bits(0x190 + symbol - 144, 9), 9};
    }
    if (symbol < 280) {
        return {reverse_bits(symbol - 256, 7), 7};
    }
    return {reverse_bits(0xC0 + symbol - 280, 8), 8};
}

struct code_tables {
    std::array<bit_code, 256> literal;
    std::array<bit_code, MAX_MATCH + 1> length;  // indexed by match length 3..258
};

constexpr code_tables make_tables()
{
    code_tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        t.literal[i] = fixed_symbol(i);
    }
    // RFC 1951 length symbols 257..284: base lengths and extra bits; 285 is 258 alone.
    constexpr std::array<std::uint32_t, 28> base = {3,  4,  5,  6,  7,  8,  9,  10, 11, 13,  15,  17,  19,  23,
                                                    27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
    constexpr std::array<std::uint32_t, 28> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    for (std::uint32_t s = 0; s < 28; ++s) {
        bit_code symbol = fixed_symbol(257 + s);
        for (std::uint32_t v = 0; v < (1u << extra[s]); ++v) {
            std::uint32_t length = base[s] + v;
            if (length < MAX_MATCH) {
                t.length[length] = {symbol.bits | v << symbol.count, symbol.count + extra[s]};
            }
        }
    }
    t.length[MAX_MATCH] = fixed_symbol(285);
    return t;
}

constexpr code_tables tables = make_tables();

constexpr std::array<std::uint8_t, 32> make_reversed5()
{
    std::array<std::uint8_t, 32> t{};
    for (std::uint32_t i = 0; i < 32; ++i) {
        t[i] = static_cast<std::uint8_t>(reverse_bits(i, 5));
    }
    return t;
}

constexpr std::array<std::uint8_t, 32> reversed5 = make_reversed5();

// Distance 1..32768 as its 5-bit code and extra bits.
inline bit_code distance_code(std::uint32_t distance)
{
    std::uint32_t x = distance - 1;
    if (x < 4) {
        return {reversed5[x], 5};
    }
    std::uint32_t high = static_cast<std::uint32_t>(std::bit_width(x)) - 1;  // x >= 4: high >= 2
    std::uint32_t extra = high - 1;
    std::uint32_t symbol = 2 * high + (x >> extra & 1);
    return {reversed5[symbol] | (x & ((1u << extra) - 1)) << 5, 5 + extra};
}

// Writes bits from the lowest up, as deflate packs them. A put stores all eight bytes of the
// buffer and moves on by the whole bytes filled, which takes no branch; the output needs 8
// bytes of room past the stream's end for it.
struct bit_writer {
    unsigned char* out;
    std::uint64_t buffer = 0;
    std::uint32_t count = 0;  // bits in the buffer, below 8 between puts

    // code.count is at most 32
    void put(bit_code code)
    {
        buffer |= static_cast<std::uint64_t>(code.bits) << count;
        count += code.count;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &buffer, sizeof buffer);
        } else {
            for (int i = 0; i < 8; ++i) {
                out[i] = static_cast<unsigned char>(buffer >> (8 * i));
            }
        }
        out += count >> 3;
        buffer >>= count & ~7u;
        count &= 7;
    }

    // Writes the last partial byte, padded with zero bits.
    void finish()
    {
        if (count > 0) {
            *out++ = static_cast<unsigned char>(buffer);
        }
    }
};

inline std::uint64_t load_u64(const std::uint8_t* p)
{
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline std::uint32_t load_u32(const std::uint8_t* p)
{
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline std::size_t first_difference(std::uint64_t diff)
{
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(diff)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(diff)) / 8;
    }
}

// Number of equal bytes at a and b, at most `limit`. Most candidates differ within their
// first 8 bytes, so those are compared first on their own.
inline std::size_t match_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit)
{
    std::size_t n = 0;
    if (limit >= 8) {
        std::uint64_t diff = load_u64(a) ^ load_u64(b);
        if (diff != 0) {
            return first_difference(diff);
        }
        n = 8;
    }
#if defined(__SSE2__)
    while (n + 16 <= limit) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
        auto differ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
        if (differ != 0) {
            return n + static_cast<std::size_t>(std::countr_zero(differ));
        }
        n += 16;
    }
#endif
    while (n + 8 <= limit) {
        std::uint64_t diff = load_u64(a + n) ^ load_u64(b + n);
        if (diff != 0) {
            return n + first_difference(diff);
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

inline std::uint32_t hash4(const std::uint8_t* p)
{
    return (load_u32(p) * 0x9E3779B1u) >> (32 - HASH_BITS);
}

void store_u32_be(unsigned char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
}

// zlib header: deflate with a 32 KiB window, no dictionary, the fastest-level hint.
constexpr unsigned char ZLIB_HEADER[2] = {0x78, 0x01};

std::size_t stored_stream(std::span<const std::uint8_t> content, std::uint32_t adler, unsigned char* out)
{
    auto size = static_cast<std::uint16_t>(content.size());
    auto complement = static_cast<std::uint16_t>(~size);
    out[0] = ZLIB_HEADER[0];
    out[1] = ZLIB_HEADER[1];
    out[2] = 0x01;  // final block, stored
    out[3] = static_cast<unsigned char>(size);
    out[4] = static_cast<unsigned char>(size >> 8);
    out[5] = static_cast<unsigned char>(complement);
    out[6] = static_cast<unsigned char>(complement >> 8);
    if (!content.empty()) {
        std::memcpy(out + 7, content.data(), content.size());
    }
    store_u32_be(out + 7 + content.size(), adler);
    return content.size() + FAST_DEFLATE_STORED_OVERHEAD;
}

}  // namespace

std::size_t fast_deflate(std::span<const std::uint8_t> content, unsigned char* out)
{
    const std::uint8_t* src = content.data();
    const std::size_t size = content.size();
    std::uint32_t adler = static_cast<std::uint32_t>(libdeflate_adler32(1, src, size));

    out[0] = ZLIB_HEADER[0];
    out[1] = ZLIB_HEADER[1];
    bit_writer writer{out + 2};
    writer.put({0b011, 3});  // final block, fixed codes

    // Where each hash was last seen, as a position counted over every block this thread
    // encoded: entries below this block's base belong to earlier blocks and are ignored, so
    // the table is cleared only when the count would wrap.
    thread_local std::array<std::uint32_t, 1u << HASH_BITS> last_seen{};
    thread_local std::uint32_t next_base = 1;
    if (next_base > std::numeric_limits<std::uint32_t>::max() / 2) {
        last_seen.fill(0);
        next_base = 1;
    }
    const std::uint32_t base = next_base;
    next_base += static_cast<std::uint32_t>(size) + 1;
    std::size_t recent[2] = {0, 0};  // the last two match distances, most recent first
    std::size_t pos = 0;
    while (pos + HASH_MIN <= size) {
        const std::size_t limit = std::min(MAX_MATCH, size - pos);
        std::size_t best_length = 0;
        std::size_t best_distance = 0;
        if (recent[0] != 0 && recent[0] <= pos) {
            best_length = match_length(src + pos, src + pos - recent[0], limit);
            best_distance = recent[0];  // used only if best_length reaches MIN_MATCH
        }
        // The second distance wins only with a longer match, so it is not tried when the first
        // reached the limit.
        if (best_length < limit && recent[1] != 0 && recent[1] <= pos) {
            std::size_t length = match_length(src + pos, src + pos - recent[1], limit);
            if (length > best_length) {
                best_length = length;
                best_distance = recent[1];
            }
        }
        std::uint32_t h = hash4(src + pos);
        if (best_length < limit) {
            std::uint32_t candidate = last_seen[h];
            std::size_t distance = pos - (candidate - base);
            if (candidate >= base && distance <= MAX_DISTANCE) {
                std::size_t length = match_length(src + pos, src + pos - distance, limit);
                if (length >= HASH_MIN && length > best_length) {
                    best_length = length;
                    best_distance = distance;
                }
            }
        }
        last_seen[h] = base + static_cast<std::uint32_t>(pos);
        if (best_length < MIN_MATCH) {
            writer.put(tables.literal[src[pos]]);
            ++pos;
            continue;
        }
        // a length code takes at most 13 bits and a distance code 18: one put holds both
        bit_code length_code = tables.length[best_length];
        bit_code distance = distance_code(static_cast<std::uint32_t>(best_distance));
        writer.put({length_code.bits | distance.bits << length_code.count, length_code.count + distance.count});
        if (best_distance != recent[0]) {
            recent[1] = recent[0];
            recent[0] = best_distance;
        }
        pos += best_length;
    }
    for (; pos < size; ++pos) {
        writer.put(tables.literal[src[pos]]);
    }
    writer.put(fixed_symbol(END_OF_BLOCK));
    writer.finish();

    std::size_t length = static_cast<std::size_t>(writer.out - out) + 4;
    if (length > size + FAST_DEFLATE_STORED_OVERHEAD) {
        return stored_stream(content, adler, out);
    }
    store_u32_be(writer.out, adler);
    return length;
}

}  // namespace redtrace
