// Builds trace files and blocks byte by byte, with zlib itself as an independent control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace redtrace::test {

using bytes = std::vector<unsigned char>;

void append_u32(bytes& out, std::uint32_t value);
// The four little-endian bytes of `value`.
bytes u32(std::uint32_t value);
void append_u64(bytes& out, std::uint64_t value);

// zlib's compress() of `content` at the default level.
bytes zlib_compress(const bytes& content);

// One block: the 8-byte length, then the compressed data (zlib's compress of `content`).
bytes make_block(const bytes& content);
// One block whose stored length and data are given as they are.
bytes make_raw_block(std::uint64_t length, const bytes& data);

// A record: peer_index, record_length, then one block per piece of `pieces`.
bytes make_record(std::uint32_t peer, std::uint32_t length, const std::vector<bytes>& pieces);
// A record holding `content` in blocks of 12000 bytes, as the block writer cuts it (one empty
// block for empty content), with content's size as its length.
bytes make_record(std::uint32_t peer, const bytes& content);

bytes concat(const std::vector<bytes>& parts);

// Writes `content` to a new file in the test's temporary directory and returns its path.
std::string write_temp_file(const std::string& name, const bytes& content);

// The whole file at `path` as bytes in a string; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace redtrace::test
