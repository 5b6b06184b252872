// Reading a source file, or standard input, whole, and assembling it; the result as a status.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "assembler/assemble.h"

namespace redtrace {

namespace {

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool read_all(std::FILE* stream, std::string* text)
{
    char buffer[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        text->append(buffer, got);
        if (got < sizeof buffer) {
            return std::ferror(stream) == 0;
        }
    }
}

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
        lines += lines.empty() ? line : "\n" + line;
    }
    return status_error(error_code::assembly_errors, lines);
}

assembly_result assemble_file(const char* path, const redcode_parameters& parameters,
                              std::span<const constant_definition> constants)
{
    std::string text;
    if (std::strcmp(path, "-") == 0) {
        if (!read_all(stdin, &text)) {
            return failed(std::string(path) + ": can't read file");
        }
        return assemble_source(text, path, parameters, constants);
    }
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "rb"));
    if (!file) {
        return failed(std::string(path) + ": can't open file");
    }
    if (!read_all(file.get(), &text)) {
        return failed(std::string(path) + ": can't read file");
    }
    return assemble_source(text, path, parameters, constants);
}

}  // namespace redtrace
