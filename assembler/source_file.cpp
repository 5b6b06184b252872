// Reading a source file, or standard input, once and bounded, and assembling it; the result as a status.
#include <string>

#include "assembler/assemble.h"
#include "common/file_bytes.h"

namespace redtrace {

namespace {

// Reads one source whole into memory, assembles it, and turns a result into a status. A failed
// read takes the same form as an assembly error, one line in `errors`, so callers handle both
// alike. The text is local to assemble_file, so a result must not keep views into it.
assembly_result failed(std::string message)
{
    assembly_result result;
    result.errors.push_back(std::move(message));
    return result;
}

}  // namespace

status assembly_status(const assembly_result& result)
{
    if (result.ok()) {
        return status_ok();
    }
    std::string lines;
    for (const std::string& line : result.errors) {
        // The newline goes between lines: errors "a" and "b" give "a\nb", with none at the end.
        lines += lines.empty() ? line : "\n" + line;
    }
    return status_error(error_code::assembly_errors, lines);
}

assembly_result assemble_file(const char* path, const redcode_parameters& parameters,
                              std::span<const constant_definition> constants)
{
    std::string text;
    file_read_rules rules;
    rules.dash_is_stdin = true;
    if (status read = read_file_bytes(path, rules, text); !read.ok()) {
        const char* what = read.code == error_code::load_read ? ": can't read file: " : ": can't open file: ";
        return failed(std::string(path) + what + read.message);
    }
    return assemble_source(text, path, parameters, constants);
}

}  // namespace redtrace
