// Writing trace files.
#include "tracefile/trace_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "blockstream/block_format.h"
#include "blockstream/fast_deflate.h"
#include "common/names.h"
#include "tracefile/trace_format.h"

namespace redtrace {

namespace {

// Builds trace files from records gathered in memory. Opening or attaching writes the warrior
// index; begin, add and end then collect one record's codes, which trace_encode_record turns into
// two fields and compressed blocks, written in one piece by write_bytes. Failed writes pass
// through io_error, which marks the writer so that later writes are refused and closing reports
// the loss. Records cannot nest, and already encoded bytes are accepted only between them.
status io_error(trace_writer& writer, const char* what)
{
    writer.failed = true;
    int error = errno != 0 ? errno : EIO;
    return status_error(error_code::trace_write_io, writer.name + ": " + what + ": " + std::strerror(error));
}

status write_bytes(trace_writer& writer, const unsigned char* data, std::size_t size)
{
    if (writer.file == nullptr) {
        return status_error(error_code::trace_write_state, writer.name + ": the trace writer is not open");
    }
    // A failed write may have left part of a record in the file, so nothing more is written behind
    // it, where a reader would take it for the rest of that record.
    if (writer.failed) {
        return status_error(error_code::trace_write_io, writer.name + ": an earlier write failed");
    }
    // Cleared so that io_error does not report an errno left by some earlier call. If fwrite fails
    // without setting it, io_error falls back to EIO.
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, writer.file) != size) {
        return io_error(writer, "write failed");
    }
    return status_ok();
}

status write_header(trace_writer& writer, std::uint32_t warrior_index)
{
    unsigned char field[TRACE_FIELD_SIZE];
    store_u32_le(field, warrior_index);
    return write_bytes(writer, field, sizeof field);
}

// Appends one block: the 8-byte compressed length, then the zlib stream of `content` (at most
// BLOCK_DATA_SIZE bytes), which is at most 12011 bytes long.
void append_block(std::span<const std::uint8_t> content, std::vector<unsigned char>& out)
{
    // Made on the stack and then appended: growing `out` by the encoder's whole room would
    // clear more bytes than the block holds.
    unsigned char block[BLOCK_LENGTH_FIELD_SIZE + FAST_DEFLATE_OUTPUT_ROOM];
    // The stream is placed behind the length field, because its length is known only once it has
    // been made.
    std::size_t length = fast_deflate(content, block + BLOCK_LENGTH_FIELD_SIZE);
    store_u64_le(block, length);
    out.insert(out.end(), block, block + BLOCK_LENGTH_FIELD_SIZE + length);
}

// The index of the first code at or above EXEC_CODE_LIMIT, or codes.size(). Codes below 128 are
// all valid, so a group of 64 codes is let through by one test of their high bits, and only a
// group that holds a code of 128 or more is looked at code by code: a byte-by-byte loop that
// can stop early was a tenth of a traced battle's time.
std::size_t first_bad_code(std::span<const std::uint8_t> codes)
{
    // With 130 codes, the groups start at 0 and 64 and the last two codes are left to the loop at
    // the end.
    constexpr std::size_t group_size = 64;
    const std::size_t n = codes.size();
    std::size_t i = 0;
    for (; i + group_size <= n; i += group_size) {
#if defined(__SSE2__)
        // The unaligned loads matter, since a span may start at any address. OR keeps a high bit
        // set in any of the 64 bytes, and movemask gathers those bits into one test.
        const auto* p = reinterpret_cast<const __m128i*>(codes.data() + i);
        __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                   _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        const bool high = _mm_movemask_epi8(any) != 0;
#else
        std::uint64_t group[group_size / 8];
        // Copied rather than cast, so the words may be read whatever the alignment of the codes.
        std::memcpy(group, codes.data() + i, sizeof group);
        std::uint64_t any = 0;
        for (std::uint64_t g : group) {
            any |= g;
        }
        const bool high = (any & 0x8080808080808080u) != 0;
#endif
        // A high bit is only a hint: 140 sets it but is valid, while 151 is not. A group without a
        // bad code falls through to the next one.
        if (high) {
            for (std::size_t k = i; k < i + group_size; ++k) {
                if (codes[k] >= EXEC_CODE_LIMIT) {
                    return k;
                }
            }
        }
    }
    for (; i < n; ++i) {
        if (codes[i] >= EXEC_CODE_LIMIT) {
            return i;
        }
    }
    return n;
}

}  // namespace

status trace_encode_record(std::uint32_t peer_index, std::span<const std::uint8_t> codes,
                           std::vector<unsigned char>& out)
{
    // Both checks come before `out` is touched, so a refused record leaves it as it was. The
    // messages carry no file name, because this function knows no writer; trace_writer_end_record
    // adds it.
    if (codes.size() > MAX_RECORD_LENGTH) {
        return status_error(error_code::trace_write_too_long, "a record holds at most 80000 execution codes");
    }
    const std::size_t bad = first_bad_code(codes);
    if (bad != codes.size()) {
        return status_error(error_code::trace_write_bad_code,
                            "execution code " + std::to_string(codes[bad]) + " is above 150");
    }
    // `out` may already hold earlier records, so the fields are placed relative to its old end.
    std::size_t start = out.size();
    out.resize(start + 2 * TRACE_FIELD_SIZE);
    store_u32_le(out.data() + start, peer_index);
    store_u32_le(out.data() + start + TRACE_FIELD_SIZE, static_cast<std::uint32_t>(codes.size()));
    std::size_t offset = 0;
    // Runs once even for no codes, since the reader expects a block after a length of 0. 25000
    // codes give blocks of 12000, 12000 and 1000; 24000 give exactly two, with no empty block
    // behind them.
    do {
        std::size_t size = std::min(codes.size() - offset, BLOCK_DATA_SIZE);
        append_block(codes.subspan(offset, size), out);
        offset += size;
    } while (offset < codes.size());
    return status_ok();
}

status trace_writer_open(trace_writer& writer, const char* path, std::uint32_t warrior_index)
{
    writer = trace_writer{};
    writer.name = path;
    errno = 0;
    writer.file = std::fopen(path, "wb");
    if (writer.file == nullptr) {
        int error = errno != 0 ? errno : EIO;
        return status_error(error_code::trace_write_open,
                            std::string(path) + ": cannot create: " + std::strerror(error));
    }
    writer.owns_file = true;
    // If this write fails the file stays open, so the caller must still call trace_writer_close to
    // release it.
    return write_header(writer, warrior_index);
}

status trace_writer_attach(trace_writer& writer, std::FILE* stream, const char* name, std::uint32_t warrior_index)
{
    writer = trace_writer{};
    writer.name = name;
    // owns_file keeps its default here, unlike in trace_writer_open, which sets it;
    // trace_writer_close calls fclose only when it is set.
    writer.file = stream;
    return write_header(writer, warrior_index);
}

status trace_writer_begin_record(trace_writer& writer, std::uint32_t peer_index)
{
    // An earlier failed write is not checked here; it comes to light when the record is ended and
    // write_bytes refuses it.
    if (writer.file == nullptr || writer.in_record) {
        return status_error(error_code::trace_write_state,
                            writer.name + ": a record is already open or the writer is closed");
    }
    writer.in_record = true;
    writer.peer_index = peer_index;
    writer.codes.clear();
    return status_ok();
}

status trace_writer_add_codes(trace_writer& writer, std::span<const std::uint8_t> codes)
{
    if (!writer.in_record) {
        return status_error(error_code::trace_write_state, writer.name + ": no record is open");
    }
    // The held codes never exceed the limit, so the subtraction cannot wrap, whereas adding the
    // two sizes could. With 79990 held, 10 more fit and 11 are refused.
    if (codes.size() > MAX_RECORD_LENGTH - writer.codes.size()) {
        return status_error(error_code::trace_write_too_long,
                            writer.name + ": a record holds at most 80000 execution codes");
    }
    // All codes are checked before any is appended. After a refusal the record stays open with
    // what it held, and the caller can add other codes or end it.
    for (std::uint8_t code : codes) {
        if (code >= EXEC_CODE_LIMIT) {
            return status_error(error_code::trace_write_bad_code,
                                writer.name + ": execution code " + std::to_string(code) + " is above 150");
        }
    }
    writer.codes.insert(writer.codes.end(), codes.begin(), codes.end());
    return status_ok();
}

status trace_writer_add_code(trace_writer& writer, std::uint8_t code)
{
    return trace_writer_add_codes(writer, std::span<const std::uint8_t>(&code, 1));
}

status trace_writer_end_record(trace_writer& writer)
{
    if (!writer.in_record) {
        return status_error(error_code::trace_write_state, writer.name + ": no record is open");
    }
    // Cleared before encoding and writing, so the record counts as ended even if one of them
    // fails. Its codes cannot be retried, and the next begin is not blocked.
    writer.in_record = false;
    writer.encoded.clear();
    status result = trace_encode_record(writer.peer_index, writer.codes, writer.encoded);
    if (!result.ok()) {
        result.message = writer.name + ": " + result.message;
        return result;
    }
    return write_bytes(writer, writer.encoded.data(), writer.encoded.size());
}

status trace_writer_write_encoded(trace_writer& writer, std::span<const unsigned char> bytes)
{
    // An open record is still only in memory, so these bytes would land in front of it. They are
    // written as they come, without a check that they form whole records.
    if (writer.in_record) {
        return status_error(error_code::trace_write_state, writer.name + ": a record is open");
    }
    return write_bytes(writer, bytes.data(), bytes.size());
}

status trace_writer_close(trace_writer& writer)
{
    if (writer.file == nullptr) {
        return status_error(error_code::trace_write_state, "the trace writer is not open");
    }
    // The first fault found is the one returned; later steps still run but replace the result only
    // while it is ok.
    status result = status_ok();
    if (writer.in_record) {
        result = status_error(error_code::trace_write_state, writer.name + ": closed with a record open");
    } else if (writer.failed) {
        result = status_error(error_code::trace_write_io, writer.name + ": an earlier write failed");
    }
    errno = 0;
    // Flushing comes before the ownership test because an attached stream is not closed here, and
    // its buffered bytes could otherwise fail later, unnoticed by this writer. ferror also catches
    // an error recorded on the stream earlier.
    bool flushed = std::fflush(writer.file) == 0 && !std::ferror(writer.file);
    if (!flushed && result.ok()) {
        result = io_error(writer, "write failed");
    }
    if (writer.owns_file) {
        errno = 0;
        // fclose is called even when the result is already a failure, so an owned file is released
        // either way.
        if (std::fclose(writer.file) != 0 && result.ok()) {
            result = io_error(writer, "close failed");
        }
    }
    // The reset forgets the stream and all record state, so a second close is refused. The name is
    // carried over so that later messages can still say which file was meant.
    std::string name = std::move(writer.name);
    writer = trace_writer{};
    writer.name = std::move(name);
    return result;
}

}  // namespace redtrace
