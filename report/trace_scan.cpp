// Reading one trace file: framing, blocks, and the count of its execution codes.
#include "report/trace_scan.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "blockstream/block_codec.h"
#include "blockstream/byte_totals.h"
#include "common/names.h"
#include "report/tallies.h"

namespace redtrace {

namespace {

// Below this length a record is counted byte by byte; above it the per-record tables pay off.
constexpr std::uint32_t SHORT_RECORD = 512;

scan_outcome make_outcome(int status, std::uint32_t first = 0, std::uint32_t second = 0)
{
    return scan_outcome{status, first, second, nullptr, Z_OK};
}

scan_outcome block_failure(const char* code, int zlib_status = Z_OK)
{
    return scan_outcome{TRACE_OK, 0, 0, code, zlib_status};
}

void add_to_cell(std::uint64_t& counter, std::uint64_t amount)
{
    if (amount != 0) {
        std::atomic_ref<std::uint64_t>(counter).fetch_add(amount, std::memory_order_relaxed);
    }
}

// Counts record[0 .. length) into the context and `cell`. Returns the position of the first
// code of EXEC_CODE_LIMIT or more, or -1 when every code is valid.
long count_record(scan_context& context, const unsigned char* record, std::uint32_t length, pair_cell& cell)
{
    if (length < SHORT_RECORD) {
        std::uint64_t djn_f = 0;
        std::uint64_t mov_i = 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            unsigned char code = record[i];
            if (code >= EXEC_CODE_LIMIT) {
                add_to_cell(cell.djn_f, djn_f);
                add_to_cell(cell.mov_i, mov_i);
                return static_cast<long>(i);
            }
            djn_f += code == EXEC_DJN_F;
            mov_i += code == EXEC_MOV_I;
            context.histogram[code] += 1;
            context.instruction_count += 1;
            context.checksum += code;
        }
        add_to_cell(cell.djn_f, djn_f);
        add_to_cell(cell.mov_i, mov_i);
        return -1;
    }

    // Four tables break the dependency between neighbouring equal codes, which loops of a few
    // instructions produce all the time. A record holds at most 80000 codes, so 32 bits suffice.
    std::uint32_t counts[4][256];
    std::memset(counts, 0, sizeof counts);
    std::uint32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        counts[0][record[i]] += 1;
        counts[1][record[i + 1]] += 1;
        counts[2][record[i + 2]] += 1;
        counts[3][record[i + 3]] += 1;
    }
    for (; i < length; ++i) {
        counts[0][record[i]] += 1;
    }
    std::uint32_t invalid = 0;
    for (unsigned code = EXEC_CODE_LIMIT; code < 256; ++code) {
        invalid |= counts[0][code] | counts[1][code] | counts[2][code] | counts[3][code];
    }
    if (invalid != 0) {
        for (i = 0; record[i] < EXEC_CODE_LIMIT; ++i) {
        }
        return static_cast<long>(i);
    }
    std::uint32_t totals[EXEC_CODE_LIMIT];
    std::uint32_t sum = 0;
    for (unsigned code = 0; code < EXEC_CODE_LIMIT; ++code) {
        totals[code] = counts[0][code] + counts[1][code] + counts[2][code] + counts[3][code];
        context.histogram[code] += totals[code];
        sum += totals[code] * code;
    }
    context.checksum += sum;
    context.instruction_count += length;
    add_to_cell(cell.djn_f, totals[EXEC_DJN_F]);
    add_to_cell(cell.mov_i, totals[EXEC_MOV_I]);
    return -1;
}

// Reads the record's blocks behind each other into context.record until `length` bytes are
// gathered or the stream ends. Sets *gathered; returns a block failure, or a null code.
scan_outcome gather_record(scan_context& context, std::uint32_t length, std::uint32_t* gathered)
{
    trace_input& input = context.input;
    *gathered = 0;
    // The first block is read even for a record of length 0.
    do {
        // compressed length: fewer than 8 bytes is the end of the stream, not an error
        if (input_fill(input, BLOCK_LENGTH_FIELD_SIZE) < BLOCK_LENGTH_FIELD_SIZE) {
            input.pos = input.end;
            break;
        }
        std::uint64_t compressed_length = load_u64_le(input.buffer + input.pos);
        input.pos += BLOCK_LENGTH_FIELD_SIZE;
        if (compressed_length > BLOCK_COMPRESSED_MAX) {
            return block_failure(BLOCK_FAIL_LENGTH);
        }

        // compressed data
        if (input_fill(input, compressed_length) < compressed_length) {
            return block_failure(BLOCK_FAIL_TRUNCATED);
        }
        // Content past record_length is not kept but still counts towards the gathered size.
        unsigned char* dest = *gathered < length ? context.record.data() + *gathered : context.overflow.data();
        std::uint64_t produced = BLOCK_COMPRESSED_MAX;
        int status = block_uncompress(dest, &produced, input.buffer + input.pos, compressed_length);
        if (status != Z_OK) {
            return block_failure(BLOCK_FAIL_UNCOMPRESS, status);
        }
        input.pos += compressed_length;
        context.physical_bytes += compressed_length;
        context.logical_bytes += produced;
        *gathered += static_cast<std::uint32_t>(produced);
    } while (*gathered < length);
    return make_outcome(TRACE_OK);
}

}  // namespace

scan_outcome scan_trace_input(scan_context& context, std::uint32_t warrior_count)
{
    trace_input& input = context.input;
    unsigned char field[TRACE_FIELD_SIZE];

    // warrior_index
    if (input_read(input, field, sizeof field) != sizeof field) {
        return make_outcome(TRACE_HEADER_MISSING);
    }
    std::uint32_t warrior_index = load_u32_le(field);
    if (warrior_index >= warrior_count) {
        return make_outcome(TRACE_WARRIOR_OUT_OF_RANGE);
    }
    pair_cell* row = trace_tallies.pair_matrix[warrior_index];

    for (;;) {
        // peer_index: the file may end here, and fewer than 4 stray bytes are ignored
        if (input_read(input, field, sizeof field) != sizeof field) {
            return make_outcome(input.at_eof ? TRACE_OK : TRACE_READ_ERROR);
        }
        std::uint32_t peer_index = load_u32_le(field);
        if (peer_index >= warrior_count) {
            return make_outcome(TRACE_PEER_OUT_OF_RANGE);
        }

        // record_length
        if (input_read(input, field, sizeof field) != sizeof field) {
            return make_outcome(TRACE_LENGTH_MISSING);
        }
        std::uint32_t length = load_u32_le(field);
        if (length > MAX_RECORD_LENGTH) {
            return make_outcome(TRACE_LENGTH_TOO_LARGE);
        }

        std::uint32_t gathered = 0;
        scan_outcome blocks = gather_record(context, length, &gathered);
        if (blocks.block_code != nullptr) {
            return blocks;
        }
        if (gathered != length) {
            return make_outcome(TRACE_LENGTH_MISMATCH, gathered, length);
        }
        long bad = count_record(context, context.record.data(), length, row[peer_index]);
        if (bad >= 0) {
            return make_outcome(TRACE_BAD_CODE, static_cast<std::uint32_t>(bad), context.record[bad]);
        }
    }
}

void scan_context_init(scan_context& context)
{
    context.input = trace_input{-1, context.input_buffer.data(), context.input_buffer.size(), 0, 0, false, false};
    context.histogram.fill(0);
    context.instruction_count = 0;
    context.checksum = 0;
    context.physical_bytes = 0;
    context.logical_bytes = 0;
}

scan_outcome scan_trace_file(scan_context& context, const char* path, std::uint32_t warrior_count)
{
    if (!input_open(context.input, path)) {
        return make_outcome(TRACE_CANNOT_OPEN);
    }
    scan_outcome outcome = scan_trace_input(context, warrior_count);
    input_close(context.input);
    return outcome;
}

void scan_context_merge(scan_context& context)
{
    for (unsigned code = 0; code < EXEC_CODE_LIMIT; ++code) {
        trace_tallies.histogram[code] += context.histogram[code];
    }
    trace_tallies.instruction_count += context.instruction_count;
    trace_tallies.checksum += context.checksum;
    block_byte_totals.physical_bytes += context.physical_bytes;
    block_byte_totals.logical_bytes += context.logical_bytes;
    scan_context_init(context);
}

void print_scan_outcome(const scan_outcome& outcome, const char* path)
{
    if (outcome.block_code != nullptr) {
        if (outcome.zlib_status != Z_OK) {
            print_zlib_error(outcome.zlib_status);
        }
        print_block_failure(outcome.block_code);
        return;
    }
    switch (outcome.status) {
    case TRACE_OK:
        break;
    case TRACE_CANNOT_OPEN:
        std::printf("%s: x3\n", path);
        break;
    case TRACE_BAD_CODE:
        std::printf("%i = %i x7", static_cast<int>(outcome.first), static_cast<int>(outcome.second));
        break;
    case TRACE_LENGTH_MISMATCH:
        std::printf("read: %u != %u: x11", outcome.first, outcome.second);
        break;
    default:
        std::printf("x%d", outcome.status);
        break;
    }
}

}  // namespace redtrace
