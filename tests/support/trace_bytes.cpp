// Builds trace files and blocks byte by byte.
#include "tests/support/trace_bytes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zlib.h>

#include <gtest/gtest.h>

namespace redtrace::test {

// Builds trace data from the inside out: integers go in low byte first, content is compressed into
// a block behind its length, and blocks follow a record's two header fields. Tests can join the
// parts with concat and put them on disk with write_temp_file. The raw forms take lengths as
// given, so a test can also build data whose lengths do not match.
void append_u32(bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

bytes u32(std::uint32_t value)
{
    bytes out;
    append_u32(out, value);
    return out;
}

void append_u64(bytes& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

bytes zlib_compress(const bytes& content)
{
    // compressBound gives the worst-case size; compress then overwrites length with the real one,
    // and the buffer is cut to it below.
    uLongf length = compressBound(static_cast<uLong>(content.size()));
    bytes out(length);
    if (compress(out.data(), &length, content.data(), static_cast<uLong>(content.size())) != Z_OK) {
        throw std::runtime_error("compress failed");
    }
    out.resize(length);
    return out;
}

bytes make_raw_block(std::uint64_t length, const bytes& data)
{
    bytes out;
    append_u64(out, length);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

bytes make_block(const bytes& content)
{
    bytes data = zlib_compress(content);
    // The stored length is the compressed size, not the size of content.
    return make_raw_block(data.size(), data);
}

bytes make_record(std::uint32_t peer, std::uint32_t length, const std::vector<bytes>& pieces)
{
    bytes out;
    append_u32(out, peer);
    append_u32(out, length);
    for (const bytes& piece : pieces) {
        bytes block = make_block(piece);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

bytes make_record(std::uint32_t peer, const bytes& content)
{
    std::vector<bytes> pieces;
    // Content of 12001 bytes gives two pieces, of 12000 and 1.
    for (std::size_t at = 0; at < content.size(); at += 12000) {
        std::size_t end = std::min(content.size(), at + 12000);
        pieces.emplace_back(content.begin() + static_cast<long>(at), content.begin() + static_cast<long>(end));
    }
    // The loop adds nothing for empty content, yet the record needs one block.
    if (pieces.empty()) {
        pieces.emplace_back();
    }
    return make_record(peer, static_cast<std::uint32_t>(content.size()), pieces);
}

bytes concat(const std::vector<bytes>& parts)
{
    bytes out;
    for (const bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::string write_temp_file(const std::string& name, const bytes& content)
{
    // This is null outside a running test, so the function must be called from within one.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string path = testing::TempDir() + "redtrace_" + info->test_suite_name() + "_" + info->name() + "_" + name;
    for (char& c : path) {
        // Parameterized test names contain slashes, which would name directories that do not
        // exist. Only characters after the temporary directory's own prefix are replaced.
        if (c == '/' && &c > path.data() + testing::TempDir().size() - 1) {
            c = '_';
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    // An empty vector may have a null data pointer, so nothing is written and the file stays
    // empty.
    if (!content.empty()) {
        std::fwrite(content.data(), 1, content.size(), file);
    }
    std::fclose(file);
    return path;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace redtrace::test
