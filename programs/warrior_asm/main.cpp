// warrior-asm: assembles a Redcode source file and prints the warrior in load-file form.
#include <cstdio>

#include "assembler/assemble.h"
#include "assembler/load_file_form.h"
#include "common/output.h"
#include "programs/support/command_line.h"
#include "programs/support/failure.h"
#include "programs/warrior_asm/options.h"

namespace {

// Takes the parsed options through assembly to a load file on standard output. Parsing may end the
// run early with its own exit status, and an assembly failure leaves standard output empty.
constexpr const char* PROGRAM = "warrior-asm";

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    warrior_asm_options options;
    if (const command_start start = start_command(argc, argv, WARRIOR_ASM_COMMAND, options); !start.run()) {
        return start.exit_status;
    }
    const assembly_result result = assemble_file(options.path, options.parameters, options.constants);
    // The failure's status is held back, so the warnings are still printed before the program
    // leaves with it.
    const int failed = result.ok() ? 0 : report_failure(PROGRAM, assembly_status(result));
    for (const std::string& line : result.warnings) {
        print_message_lines(line);
    }
    if (failed != 0) {
        return failed;
    }
    const std::string text = format_load_file(result.warrior, options.parameters.core_size);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Output that could not be written turns a good assembly into status 1.
    return finish_standard_output(PROGRAM) ? 0 : 1;
}
