// Fuzz target: the JSON reader and the run's record (battle.json) on arbitrary bytes.
//
// Whatever parses as a record must be written back and read again to the same record: the
// writer and the reader agree on every value the reader accepts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json_reader.h"
#include "runrecord/run_record.h"

namespace {

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "run record fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    redtrace::json_value value;
    redtrace::status json = redtrace::json_parse(text, value);
    if (!json.ok() && json.message.rfind("line ", 0) != 0) {
        finding("a JSON failure without its line and column");
    }
    redtrace::run_record record;
    redtrace::status parsed = redtrace::parse_run_record(text, record);
    if (parsed.ok() && !json.ok()) {
        finding("a record read from text that is not JSON");
    }
    if (!parsed.ok()) {
        return 0;
    }
    std::string written = redtrace::format_run_record(record);
    redtrace::run_record again;
    if (!redtrace::parse_run_record(written, again).ok()) {
        finding("a record written from a read one does not read");
    }
    if (redtrace::format_run_record(again) != written) {
        finding("a record written, read and written again changed");
    }
    return 0;
}
