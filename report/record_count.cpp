// Counting one record's execution codes.
#include "report/record_count.h"

#include <atomic>
#include <cstring>

#include "common/names.h"

namespace redtrace {

namespace {

// Below this length a record is counted byte by byte; above it the per-record tables pay off.
constexpr std::uint32_t SHORT_RECORD = 512;

void add_to_cell(std::uint64_t& counter, std::uint64_t amount)
{
    if (amount != 0) {
        std::atomic_ref<std::uint64_t>(counter).fetch_add(amount, std::memory_order_relaxed);
    }
}

}  // namespace

long count_record(code_counts& context, std::span<const std::uint8_t> codes, pair_cell& cell)
{
    const std::uint8_t* record = codes.data();
    auto length = static_cast<std::uint32_t>(codes.size());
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

}  // namespace redtrace
