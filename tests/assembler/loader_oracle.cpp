// Test helpers: the loader as the reference for what a load-file text means, and its record.
#include "tests/assembler/loader_oracle.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/fatal_trap.h"

namespace redtrace::test {

// Lets tests judge assembled warriors by the loader's own reading of load-file text. That text
// goes through a temporary stream into load_warrior, and same_record then compares the resulting
// record with an assembled warrior. to_loader_warrior instead copies an assembled warrior straight
// into the loader's record, with no text in between.
warrior load_with_loader(const std::string& text, std::int32_t core_size)
{
    // Zeroed first, so callers get a defined record even when no stream can be opened.
    warrior w{};
    std::FILE* stream = std::tmpfile();
    // A non-fatal check, since GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value; hence the explicit return below.
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) {
        return w;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    // Moves back to the start, and C also requires a repositioning or flush between writing and
    // reading the same stream.
    std::rewind(stream);
    const trapped_run run = run_trapped([&] { load_warrior(stream, &w, core_size); });
    std::fclose(stream);
    EXPECT_FALSE(run.exited) << "the loader rejected:\n" << text << "\nwith: " << run.err;
    return w;
}

status to_loader_warrior(const redcode_warrior& in, warrior* out)
{
    // Runs before the first write to `out`. A warrior of exactly MAX_WARRIOR_LENGTH instructions
    // passes.
    if (in.code.size() > MAX_WARRIOR_LENGTH) {
        return status_error(error_code::load_too_many, "the warrior holds " + std::to_string(in.code.size()) +
                                                           " instructions, more than " +
                                                           std::to_string(MAX_WARRIOR_LENGTH));
    }
    // Slots past the copied instructions keep what they held, so readers have to go by `length`.
    std::copy(in.code.begin(), in.code.end(), out->code.begin());
    out->length = static_cast<std::uint32_t>(in.code.size());
    out->start = in.start;
    out->has_pin = in.has_pin ? 1 : 0;
    out->pin = in.pin;
    return status_ok();
}

testing::AssertionResult same_record(const redcode_warrior& assembled, const warrior& loaded)
{
    // Checked first because the loop below uses one index for both code arrays.
    if (assembled.code.size() != loaded.length) {
        return testing::AssertionFailure() << "length " << assembled.code.size() << " against " << loaded.length;
    }
    if (assembled.start != loaded.start) {
        return testing::AssertionFailure() << "start " << assembled.start << " against " << loaded.start;
    }
    // The pin values are compared even when neither side has a PIN, so both must then hold the
    // same value too.
    if (assembled.has_pin != (loaded.has_pin != 0) || assembled.pin != loaded.pin) {
        return testing::AssertionFailure() << "PIN " << assembled.has_pin << "/" << assembled.pin << " against "
                                           << loaded.has_pin << "/" << loaded.pin;
    }
    for (std::size_t i = 0; i < assembled.code.size(); ++i) {
        const instruction& a = assembled.code[i];
        const instruction& b = loaded.code[i];
        if (a.word != b.word || a.a_value != b.a_value || a.b_value != b.b_value) {
            return testing::AssertionFailure()
                   << "instruction " << i << ": {" << a.word << ", " << a.a_value << ", " << a.b_value << "} against {"
                   << b.word << ", " << b.a_value << ", " << b.b_value << "}";
        }
    }
    return testing::AssertionSuccess();
}

std::string read_file(const std::string& path)
{
    // Binary mode keeps line endings as they are in the file on platforms that would translate
    // them.
    std::ifstream file(path, std::ios::binary);
    // Non-fatal: an unreadable file still returns an empty string, so callers that go on to use
    // the text need their own check.
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace redtrace::test
