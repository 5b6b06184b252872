// The records of a trace file framed by their lengths, the blocks left compressed.
#include "tracefile/record_framing.h"

#include "blockstream/block_format.h"
#include "tracefile/trace_format.h"

namespace redtrace {

namespace {

status framing_error(error_code code, const std::string& name, std::uint64_t offset, const std::string& what)
{
    return status_error(code, name + ": offset " + std::to_string(offset) + ": " + what);
}

// A zlib stream (RFC 1950) starts with CMF (method 8, deflate) and FLG, CMF x 256 + FLG a
// multiple of 31.
bool zlib_header(const unsigned char* data)
{
    // For the bytes 0x78 0x9c the low half of 0x78 is 8, and 120 x 256 + 156 = 30876 = 31 x 996.
    // Two bytes are read, so the caller must have checked that they exist.
    return (data[0] & 0x0f) == 8 && ((unsigned{data[0]} << 8) | data[1]) % 31 == 0;
}

}  // namespace

// Earlier contents of records are dropped. On an error it keeps the records completed before the
// failure. Blocks are stepped over by their lengths and never inflated.
status trace_record_spans(std::span<const unsigned char> bytes, const std::string& name, std::uint32_t& warrior_index,
                          std::vector<trace_record_span>& records)
{
    records.clear();
    const std::uint64_t size = bytes.size();
    if (size < TRACE_FIELD_SIZE) {
        return framing_error(error_code::trace_header_missing, name, 0, "no whole 4-byte warrior index");
    }
    warrior_index = load_u32_le(bytes.data());
    std::uint64_t at = TRACE_FIELD_SIZE;
    while (at < size) {
        trace_record_span record;
        record.offset = at;
        if (size - at < 2 * TRACE_FIELD_SIZE) {
            return framing_error(error_code::trace_length_missing, name, at, "the file ends inside a record's header");
        }
        record.peer_index = load_u32_le(bytes.data() + at);
        record.record_length = load_u32_le(bytes.data() + at + TRACE_FIELD_SIZE);
        if (record.record_length > MAX_RECORD_LENGTH) {
            return framing_error(error_code::trace_length_too_large, name, at + TRACE_FIELD_SIZE,
                                 "record length " + std::to_string(record.record_length) + " is above 80000");
        }
        at += 2 * TRACE_FIELD_SIZE;
        // Rounds up: 12000 codes give 1 block, 12001 give 2. A length of 0 gives 0, which the loop
        // raises to 1, so a file ending right after such a header counts as truncated.
        std::uint64_t blocks = (record.record_length + BLOCK_DATA_SIZE - 1) / BLOCK_DATA_SIZE;
        for (std::uint64_t block = 0; block < (blocks == 0 ? 1 : blocks); ++block) {
            if (size - at < BLOCK_LENGTH_FIELD_SIZE) {
                return framing_error(error_code::block_read_truncated, name, at,
                                     "the file ends before a block's length");
            }
            const std::uint64_t length = load_u64_le(bytes.data() + at);
            // The lower bound guarantees the two bytes zlib_header reads, and the upper one keeps
            // the later addition to the position small.
            if (length > BLOCK_COMPRESSED_MAX || length < 2) {
                return framing_error(error_code::block_read_length, name, at,
                                     "block length " + std::to_string(length) + " is not from 2 to 13213");
            }
            // Subtracting from the size avoids an overflowing sum; the check on the length field
            // has already shown that 8 bytes remain.
            if (size - at - BLOCK_LENGTH_FIELD_SIZE < length) {
                return framing_error(error_code::block_read_truncated, name, at,
                                     "the file ends inside a block's " + std::to_string(length) + " bytes");
            }
            if (!zlib_header(bytes.data() + at + BLOCK_LENGTH_FIELD_SIZE)) {
                return framing_error(error_code::block_read_uncompress, name, at, "a block without a zlib header");
            }
            // The position moves only now, so each block error names the offset of the block's
            // length field.
            at += BLOCK_LENGTH_FIELD_SIZE + length;
        }
        // The size covers the 8-byte header, the block lengths and the compressed data.
        record.size = at - record.offset;
        records.push_back(record);
    }
    return status_ok();
}

}  // namespace redtrace
