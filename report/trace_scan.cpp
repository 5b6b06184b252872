// Reading one trace file: framing, blocks, and the count of its execution codes.
#include "report/trace_scan.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "blockstream/block_codec.h"
#include "blockstream/block_reader.h"
#include "blockstream/byte_totals.h"
#include "common/names.h"
#include "report/tallies.h"

namespace redtrace {

namespace {

// Below this length a record is counted byte by byte; above it the per-record tables pay off.
constexpr std::uint32_t SHORT_RECORD = 512;

scan_outcome make_outcome(int status, std::uint64_t offset, std::uint64_t value = 0)
{
    scan_outcome outcome;
    outcome.status = status;
    outcome.offset = offset;
    outcome.value = value;
    return outcome;
}

scan_outcome block_failure(const char* code, std::uint64_t offset, std::uint64_t length, int zlib_status = Z_OK)
{
    scan_outcome outcome;
    outcome.block_code = code;
    outcome.offset = offset;
    outcome.value = length;
    outcome.zlib_status = zlib_status;
    return outcome;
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
    *gathered = 0;
    // The first block is read even for a record of length 0.
    do {
        // Content past record_length is not kept but still counts towards the gathered size.
        unsigned char* dest = *gathered < length ? context.record.data() + *gathered : context.overflow.data();
        block_result block = next_block(context.input, context.inflater.get(),
                                        std::span<unsigned char, BLOCK_COMPRESSED_MAX>(dest, BLOCK_COMPRESSED_MAX));
        if (block.kind == BLOCK_READ_END) {
            break;
        }
        if (block.kind == BLOCK_READ_FAILED) {
            return block_failure(block.code, block.offset, block.compressed_length, block.zlib_status);
        }
        context.physical_bytes += block.compressed_length;
        context.logical_bytes += block.produced;
        *gathered += static_cast<std::uint32_t>(block.produced);
    } while (*gathered < length);
    return scan_outcome{};
}

}  // namespace

scan_outcome scan_trace_input(scan_context& context, std::uint32_t warrior_count, pair_cell* const* rows)
{
    byte_input& input = context.input;
    unsigned char field[TRACE_FIELD_SIZE];
    std::uint64_t counted_before = context.instruction_count;

    // warrior_index
    if (input_read(input, field, sizeof field) != sizeof field) {
        return make_outcome(TRACE_HEADER_MISSING, 0);
    }
    std::uint32_t warrior_index = load_u32_le(field);
    if (warrior_index >= warrior_count) {
        scan_outcome outcome = make_outcome(TRACE_WARRIOR_OUT_OF_RANGE, 0, warrior_index);
        outcome.warrior_index = warrior_index;
        return outcome;
    }
    pair_cell* row = rows[warrior_index];

    scan_outcome outcome;
    for (;;) {
        std::uint64_t record_offset = input_offset(input);
        // peer_index: the file may end here, and fewer than 4 stray bytes are ignored
        if (input_read(input, field, sizeof field) != sizeof field) {
            if (!input.at_eof) {
                outcome = make_outcome(TRACE_READ_ERROR, record_offset);
                outcome.os_error = input.error_number;
            }
            break;
        }
        std::uint32_t peer_index = load_u32_le(field);
        if (peer_index >= warrior_count) {
            outcome = make_outcome(TRACE_PEER_OUT_OF_RANGE, record_offset, peer_index);
            break;
        }

        // record_length
        if (input_read(input, field, sizeof field) != sizeof field) {
            outcome = make_outcome(TRACE_LENGTH_MISSING, record_offset + TRACE_FIELD_SIZE);
            outcome.os_error = input.failed ? input.error_number : 0;
            break;
        }
        std::uint32_t length = load_u32_le(field);
        if (length > MAX_RECORD_LENGTH) {
            outcome = make_outcome(TRACE_LENGTH_TOO_LARGE, record_offset + TRACE_FIELD_SIZE, length);
            break;
        }

        std::uint32_t gathered = 0;
        outcome = gather_record(context, length, &gathered);
        if (outcome.block_code != nullptr) {
            break;
        }
        if (gathered != length) {
            outcome = make_outcome(TRACE_LENGTH_MISMATCH, record_offset);
            outcome.first = gathered;
            outcome.second = length;
            break;
        }
        long bad = count_record(context, context.record.data(), length, row[peer_index]);
        if (bad >= 0) {
            outcome = make_outcome(TRACE_BAD_CODE, record_offset);
            outcome.first = static_cast<std::uint32_t>(bad);
            outcome.second = context.record[static_cast<std::size_t>(bad)];
            break;
        }
    }
    outcome.warrior_index = warrior_index;
    outcome.instruction_count = context.instruction_count - counted_before;
    return outcome;
}

void scan_context_init(scan_context& context)
{
    context.input = input_from_fd(-1, context.input_buffer.data(), context.input_buffer.size());
    if (context.inflater == nullptr) {
        context.inflater.reset(block_inflater_new());
    }
    context.histogram.fill(0);
    context.instruction_count = 0;
    context.checksum = 0;
    context.physical_bytes = 0;
    context.logical_bytes = 0;
}

scan_outcome scan_trace_file(scan_context& context, const char* path, std::uint32_t warrior_count,
                             pair_cell* const* rows)
{
    if (!input_open(context.input, path)) {
        scan_outcome outcome = make_outcome(TRACE_CANNOT_OPEN, 0);
        outcome.os_error = errno;
        return outcome;
    }
    scan_outcome outcome = scan_trace_input(context, warrior_count, rows);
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

namespace {

std::string scan_failure_message(const scan_outcome& outcome, std::uint32_t warrior_count)
{
    auto text = [](auto value) { return std::to_string(value); };
    auto reason = [](int error) { return std::string(std::strerror(error != 0 ? error : EIO)); };
    if (outcome.block_code != nullptr) {
        std::string head = "block at offset " + text(outcome.offset) + ": ";
        std::string tail = std::string(" (") + outcome.block_code + ")";
        if (outcome.block_code == BLOCK_FAIL_LENGTH) {
            return head + "compressed length " + text(outcome.value) + " is above " + text(BLOCK_COMPRESSED_MAX) + tail;
        }
        if (outcome.block_code == BLOCK_FAIL_TRUNCATED) {
            return head + "the file ends inside its " + text(outcome.value) + " bytes of compressed data" + tail;
        }
        return head + "zlib: " + zError(outcome.zlib_status) + tail;
    }
    std::string files = " is not below the " + text(warrior_count) + (warrior_count == 1 ? " trace file" : " trace files");
    switch (outcome.status) {
    case TRACE_CANNOT_OPEN:
        return "cannot open: " + reason(outcome.os_error) + " (x3)";
    case TRACE_HEADER_MISSING:
        return "no whole 4-byte warrior index (x6)";
    case TRACE_WARRIOR_OUT_OF_RANGE:
        return "warrior index " + text(outcome.value) + files + " (x8)";
    case TRACE_READ_ERROR:
        return "read error where a record may begin: " + reason(outcome.os_error) + " (x1)";
    case TRACE_PEER_OUT_OF_RANGE:
        return "peer index " + text(outcome.value) + files + " (x9)";
    case TRACE_LENGTH_MISSING:
        return outcome.os_error != 0 ? "no whole record length: " + reason(outcome.os_error) + " (x5)"
                                     : std::string("the file ends before a whole record length (x5)");
    case TRACE_LENGTH_TOO_LARGE:
        return "record length " + text(outcome.value) + " is above " + text(MAX_RECORD_LENGTH) + " (x4)";
    case TRACE_LENGTH_MISMATCH:
        return "record at offset " + text(outcome.offset) + ": its blocks hold " + text(outcome.first) +
               " bytes, its length says " + text(outcome.second) + " (x11)";
    case TRACE_BAD_CODE:
        return "record at offset " + text(outcome.offset) + ": execution code " + text(outcome.second) +
               " at position " + text(outcome.first) + " is above 150 (x7)";
    default:
        return "";
    }
}

}  // namespace


bool scan_failed(const scan_outcome& outcome)
{
    return outcome.status != TRACE_OK || outcome.block_code != nullptr;
}

trace_failure scan_failure(std::size_t file_index, const scan_outcome& outcome, std::uint32_t warrior_count)
{
    trace_failure failure;
    failure.file_index = file_index;
    failure.status = outcome.block_code != nullptr ? TRACE_OK : outcome.status;
    failure.block_code = outcome.block_code != nullptr ? outcome.block_code : "";
    failure.zlib_status = outcome.zlib_status;
    failure.first = outcome.first;
    failure.second = outcome.second;
    failure.offset = outcome.offset;
    failure.os_error = outcome.os_error;
    failure.message = scan_failure_message(outcome, warrior_count);
    return failure;
}

}  // namespace redtrace
