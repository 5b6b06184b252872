// Writes the JSON document of a hand-built run with counts up to 2^64 - 1 and a hostile path,
// for the test that parses it with Python's json.
#include <cstdio>

#include "stats/stats_json.h"
#include "tests/stats/run_fixture.h"

int main()
{
    using namespace redtrace;
    trace_run run = test::full_range_run();
    text_out out;
    out.file = stdout;
    write_stats_json(out, run, test::FULL_RANGE_PATHS, make_warrior_rows(run, test::FULL_RANGE_PATHS));
    text_flush(out);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
