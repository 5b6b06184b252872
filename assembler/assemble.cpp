// The assembler: lines, then the first pass (expansion and statements), then resolution.
#include "assembler/assemble.h"

#include "assembler/first_pass.h"
#include "assembler/resolve.h"
#include "assembler/source_lines.h"

namespace redtrace {

assembly_result assemble_source(std::string_view source, std::string_view file_name,
                                const redcode_parameters& parameters, std::span<const constant_definition> constants)
{
    const std::vector<source_line> lines = split_lines(source);
    first_pass pass = read_first_pass(lines, source.size(), parameters, constants);
    assembly_result result = resolve(pass, file_name, parameters);
    // A value given to a name the source never writes is almost always a misspelt name.
    const std::vector<std::string> unused = unused_constants(lines, constants);
    if (!unused.empty()) {
        std::vector<std::string> errors;
        for (const std::string& name : unused) {
            errors.push_back(std::string(file_name) + ": '" + name +
                             "' is given a value but the source never uses it: check the name");
        }
        errors.insert(errors.end(), result.errors.begin(), result.errors.end());
        result.errors = std::move(errors);
        result.warrior = {};
        return result;
    }
    if (result.ok()) {
        // `lines` holds consecutive line numbers; FOR copies keep the number they were written on.
        result.warrior.lines.reserve(pass.code.size());
        for (const pending_instruction& p : pass.code) {
            const auto at = static_cast<std::size_t>(p.line - lines.front().number);
            const std::string_view text = at < lines.size() ? lines[at].text : std::string_view();
            result.warrior.lines.push_back({static_cast<std::uint32_t>(p.line), std::string(text)});
        }
    }
    return result;
}

}  // namespace redtrace
