// warrior-list: lists a warrior, from a load file or from source, as it lies in core.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "common/file_bytes.h"
#include "common/output.h"
#include "listing/listing.h"
#include "loader/warrior.h"
#include "programs/battle_setup/load.h"
#include "programs/support/command_line.h"
#include "programs/support/failure.h"
#include "programs/warrior_list/options.h"

namespace {

constexpr const char* PROGRAM = "warrior-list";

// Places `code` at address 0 of an all-zero core and lists [from, to); returns the exit status.
int list_warrior(std::span<const redtrace::instruction> code, std::uint32_t start, bool has_pin, std::uint64_t pin,
                 const redtrace::warrior_list_options& options)
{
    using namespace redtrace;
    const auto core_size = static_cast<std::int32_t>(options.core_size);
    // Instruction i goes into cell i mod core_size; every other cell stays all zero.
    std::vector<instruction> core(static_cast<std::size_t>(core_size));
    for (std::size_t i = 0; i < code.size(); ++i) {
        core[i % static_cast<std::size_t>(core_size)] = code[i];
    }
    const auto length = static_cast<std::uint32_t>(code.size());
    std::printf("; length %" PRIu32 ", start %" PRIu32, length, start);
    if (has_pin) {
        std::printf(", pin %" PRIu64, pin);
    }
    std::fputc('\n', stdout);
    const std::int64_t to = options.has_to ? options.to : length;
    // A range may span four billion addresses: list it in stretches and stop at the first one
    // that could not be written, rather than format the rest for nobody.
    constexpr std::int64_t STRETCH = 1 << 16;
    for (std::int64_t from = options.from; from < to && !std::ferror(stdout); from += STRETCH) {
        const std::int64_t stretch_end = std::min<std::int64_t>(to, from + STRETCH);
        list_core(core.data(), static_cast<std::int32_t>(from), static_cast<std::int32_t>(stretch_end), core_size);
    }
    return finish_standard_output(PROGRAM) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    warrior_list_options options;
    if (const command_start start = start_command(argc, argv, WARRIOR_LIST_COMMAND, options); !start.run()) {
        return start.exit_status;
    }
    if (options.source) {
        const assembly_result result = assemble_file(options.path, options.parameters, options.constants);
        const int failed = result.ok() ? 0 : report_failure(PROGRAM, assembly_status(result));
        for (const std::string& line : result.warnings) {
            print_message_lines(line);
        }
        if (failed != 0) {
            return failed;
        }
        const redcode_warrior& w = result.warrior;
        return list_warrior(w.code, w.start, w.has_pin, w.pin, options);
    }
    // The file is read once, whole and bounded; a loader error ends the command with status 1
    // before anything is printed. Its message keeps the loader's fixed bytes, but for what a
    // terminal acts on, behind FILE:LINE.
    std::string bytes;
    file_read_rules rules;
    rules.dash_is_stdin = true;
    if (status read = read_file_bytes(options.path, rules, bytes); !read.ok()) {
        const char* what = read.code == error_code::load_read ? "can't read file " : "can't open file ";
        print_fixed_message(what + std::string(options.path) + ": " + read.message);
        return 1;
    }
    warrior loaded{};
    loaded.number = static_cast<std::int32_t>(options.number);
    std::uint32_t line = 0;
    if (status load = load_warrior_text_result(bytes, &loaded, static_cast<std::int32_t>(options.core_size), &line);
        !load.ok()) {
        print_fixed_message(load_file_message(options.path, line, load.message));
        if (reads_as_source(bytes, options.path, options.parameters)) {
            print_fixed_message(std::string(options.path) +
                                ": note: the file reads as Redcode source: list it with --source");
        }
        return 1;
    }
    return list_warrior(std::span(loaded.code.data(), loaded.length), loaded.start, loaded.has_pin != 0, loaded.pin,
                        options);
}
