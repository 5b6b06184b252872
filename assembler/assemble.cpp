// The assembler: lines, then the first pass (expansion and statements), then resolution.
#include "assembler/assemble.h"

#include "assembler/first_pass.h"
#include "assembler/resolve.h"
#include "assembler/source_lines.h"

namespace redtrace {

assembly_result assemble_source(std::string_view source, std::string_view file_name,
                                const assembly_parameters& parameters)
{
    const std::vector<source_line> lines = split_lines(source);
    first_pass pass = read_first_pass(lines, source.size(), parameters);
    return resolve(pass, file_name, parameters);
}

}  // namespace redtrace
