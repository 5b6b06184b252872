// Every error code has its own stable name.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common/error_code.h"
#include "common/status.h"

namespace redtrace {
namespace {

// Walks the codes from 0 up to output_files, checking that error_name gives each a distinct name
// of lower-case letters and underscores, then pins some names by their exact spelling.
TEST(ErrorCode, EveryCodeHasItsOwnLowerCaseName)
{
    std::set<std::string_view> names;
    // The walk relies on codes without gaps and on output_files being the last. A named code added
    // after it makes the "unknown" check below fail, which is the sign to move this bound.
    const auto last = static_cast<unsigned>(error_code::output_files);
    for (unsigned value = 0; value <= last; ++value) {
        const std::string_view name = error_name(static_cast<error_code>(value));
        EXPECT_NE(name, "unknown") << value;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos) << name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
    }
    EXPECT_EQ(error_name(static_cast<error_code>(last + 1)), "unknown");
}

TEST(ErrorCode, NamesThatLogsAndOtherInterfacesRelyOn)
{
    EXPECT_EQ(error_name(error_code::ok), "ok");
    EXPECT_EQ(error_name(error_code::load_syntax), "load_syntax");
    EXPECT_EQ(error_name(error_code::assembly_errors), "assembly_errors");
    EXPECT_EQ(error_name(error_code::bad_parameters), "bad_parameters");
    EXPECT_EQ(error_name(error_code::trace_write_open), "trace_write_open");
    EXPECT_EQ(error_name(error_code::block_read_uncompress), "block_read_uncompress");
    EXPECT_TRUE(status_ok().ok());
    EXPECT_FALSE(status_error(error_code::load_read, "can't read file -").ok());
}

}  // namespace
}  // namespace redtrace
