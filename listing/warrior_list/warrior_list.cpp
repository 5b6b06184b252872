// The warrior-list command: options, loading, placing into core, listing.
#include "listing/warrior_list/warrior_list.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "common/output.h"
#include "listing/listing.h"
#include "loader/warrior.h"

namespace redtrace {

namespace {

// Turns the command line into an options record, loads one warrior through the loader, copies it
// into a zeroed core from address 0, and prints a header line followed by the requested address
// range. The numeric options go through one table holding each one's field, bounds and error
// wording, so the argument loop has no case per option. Arguments are read to the end before
// loading, because the loader needs the core size to reduce operands as it parses them. Usage
// errors return 2 to the caller, while a load failure ends the process inside the loader call.
constexpr const char* PROGRAM_NAME = "warrior-list";
constexpr std::int64_t DEFAULT_CORE_SIZE = 8000;
// Reduced operands are stored in 16 bits: with 65536 cells the largest is 65535, which still fits.
constexpr std::int64_t MAX_LIST_CORE_SIZE = 65536;  // largest core an operand can be reduced by

constexpr const char* USAGE =
    "usage: warrior-list [--core-size N] [--number N] [--from A] [--to B] FILE\n"
    "Loads the warrior in the Redcode load file FILE (\"-\" for standard input), places it at\n"
    "address 0 of a core of N cells and lists addresses A up to but not including B.\n"
    "  --core-size N  cells in the core, 1 to 65536 (default 8000)\n"
    "  --number N     the warrior's number in the too-many-instructions message (default 1)\n"
    "  --from A       first address listed, may be negative (default 0)\n"
    "  --to B         address after the last one listed (default: the warrior's length)\n";

struct options {
    std::int64_t core_size = DEFAULT_CORE_SIZE;
    std::int64_t number = 1;
    std::int64_t from = 0;
    std::int64_t to = 0;
    // Tells an explicit "--to 0" from an absent --to, whose default, the warrior's length, is
    // known only after loading.
    bool has_to = false;
    // Points into argv; null until a FILE is seen, which is how both a second and a missing FILE
    // are noticed.
    const char* path = nullptr;
};

// The whole of `text` as a decimal integer within [low, high], else false.
bool parse_integer(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value)
{
    const char* end = text + std::strlen(text);
    std::int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(text, end, parsed, 10);
    // Overflow and empty text arrive as an error code, and a stop short of the end rejects "80x".
    // A rejected text leaves *value untouched.
    if (error != std::errc() || stop != end || parsed < low || parsed > high) {
        return false;
    }
    *value = parsed;
    return true;
}

int usage_error(const char* reason, const char* detail)
{
    std::fprintf(stderr, "%s: %s%s\n%s", PROGRAM_NAME, reason, detail, USAGE);
    return 2;
}

struct numeric_option {
    std::string_view name;
    // A pointer to member, so that one parsing statement can store into whichever field the
    // matched row names.
    std::int64_t options::*field;
    std::int64_t low;
    std::int64_t high;
    const char* range;  // what the usage error asks for
};

constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

// These bounds keep the later casts to 32 bits lossless. The range text is separate from low and
// high, so change them together.
constexpr numeric_option NUMERIC_OPTIONS[] = {
    {"--core-size", &options::core_size, 1, MAX_LIST_CORE_SIZE, "a number from 1 to 65536"},
    {"--number", &options::number, INT32_LOW, INT32_HIGH, "a signed 32-bit number"},
    {"--from", &options::from, INT32_LOW, INT32_HIGH, "a signed 32-bit number"},
    {"--to", &options::to, INT32_LOW, INT32_HIGH, "a signed 32-bit number"},
};

const numeric_option* find_numeric_option(std::string_view name)
{
    for (const numeric_option& option : NUMERIC_OPTIONS) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

int run_warrior_list(int argc, char** argv)
{
    options opts;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_ended && arg == "--help") {
            std::fputs(USAGE, stdout);
            return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
        }
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        // A lone "-" or an empty argument counts as FILE, and after "--" so does anything else,
        // even "--from".
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
            if (opts.path != nullptr) {
                return usage_error("more than one FILE: ", argv[i]);
            }
            opts.path = argv[i];
            continue;
        }
        const numeric_option* option = find_numeric_option(arg);
        if (option == nullptr) {
            return usage_error("unknown option ", argv[i]);
        }
        if (i + 1 == argc) {
            std::fprintf(stderr, "%s: %s needs %s\n%s", PROGRAM_NAME, argv[i], option->range, USAGE);
            return 2;
        }
        // The next argument is taken as the value whatever it starts with, so "--from -5" reads -5
        // and not an unknown option.
        ++i;
        if (!parse_integer(argv[i], option->low, option->high, &(opts.*option->field))) {
            std::fprintf(stderr, "%s: %s needs %s, not '%s'\n%s", PROGRAM_NAME, argv[i - 1], option->range,
                         argv[i], USAGE);
            return 2;
        }
        opts.has_to = opts.has_to || option->field == &options::to;
    }
    if (opts.path == nullptr) {
        return usage_error("missing FILE", "");
    }

    const auto core_size = static_cast<std::int32_t>(opts.core_size);
    warrior loaded{};
    // Set before loading, since the loader builds its too-many-instructions message from this
    // number.
    loaded.number = static_cast<std::int32_t>(opts.number);
    load_warrior_file(opts.path, &loaded, core_size);

    // Instruction i goes into cell i mod core_size; every other cell stays all zero.
    std::vector<instruction> core(static_cast<std::size_t>(core_size));
    // A warrior longer than the core overwrites its own start: with 3 cells and 5 instructions,
    // cells 0, 1, 2 end up holding instructions 3, 4, 2.
    for (std::uint32_t i = 0; i < loaded.length; ++i) {
        core[i % static_cast<std::uint32_t>(core_size)] = loaded.code[i];
    }

    std::printf("; length %" PRIu32 ", start %" PRIu32, loaded.length, loaded.start);
    if (loaded.has_pin != 0) {
        std::printf(", pin %" PRIu64, loaded.pin);
    }
    std::fputc('\n', stdout);
    const std::int32_t to = opts.has_to ? static_cast<std::int32_t>(opts.to) : static_cast<std::int32_t>(loaded.length);
    // A range may span four billion addresses: list it in stretches and stop at the first one
    // that could not be written, rather than format the rest for nobody.
    constexpr std::int64_t STRETCH = 1 << 16;
    // The counter is 64-bit because adding a stretch near the top of the 32-bit range would
    // overflow 32 bits; both ends passed on still fit, being capped by `to`. From -5 to 70000
    // gives -5..65531, then 65531..70000. When `to` is not above `from`, only the header is
    // printed.
    for (std::int64_t from = opts.from; from < to && !std::ferror(stdout); from += STRETCH) {
        const std::int64_t stretch_end = std::min<std::int64_t>(to, from + STRETCH);
        list_core(core.data(), static_cast<std::int32_t>(from), static_cast<std::int32_t>(stretch_end), core_size);
    }
    return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
}

}  // namespace redtrace
