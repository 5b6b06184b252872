// The buffered text output of the stats writers.
#include "stats/text_out.h"

#include <gtest/gtest.h>

namespace redtrace {
namespace {

// Puts exactly TEXT_OUT_FLUSH_SIZE bytes, which empties the buffer into the file at once, then 20
// digits that stay buffered until text_flush; the final file position must account for both.
TEST(TextOut, StreamsToItsFileWhenFullAndOnFlush)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    text_out out;
    out.file = file;
    std::string big(TEXT_OUT_FLUSH_SIZE, 'x');
    text_put(out, big);
    EXPECT_TRUE(out.buffer.empty());
    text_put_decimal(out, UINT64_MAX);
    EXPECT_EQ(out.buffer, "18446744073709551615");
    text_flush(out);
    EXPECT_TRUE(out.buffer.empty());
    EXPECT_EQ(std::ftell(file), static_cast<long>(TEXT_OUT_FLUSH_SIZE + 20));
    std::fclose(file);
}

}  // namespace
}  // namespace redtrace
