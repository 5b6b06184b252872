// redtrace-man-page: writes a command's man page from its option table (a build tool, not installed).
//   redtrace-man-page COMMAND FILE     writes the page to FILE
//   redtrace-man-page --options COMMAND  prints the command's option names, one per line
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/version.h"
#include "programs/redtrace_hill/options.h"
#include "programs/support/man_page.h"
#include "programs/trace_battle/options.h"
#include "programs/trace_merge/options.h"
#include "programs/trace_replay/options.h"
#include "programs/trace_report/command_text.h"
#include "programs/trace_stats/stats_options.h"
#include "programs/warrior_asm/options.h"
#include "programs/warrior_list/options.h"
#include "programs/warrior_tune/options.h"

namespace {

using namespace redtrace;

// Looks up one command by name and either writes its man page or prints its option names. A table
// pairs each command's text with a function returning its options, so both outputs draw on the
// same data. main picks the mode from the first argument, finds the row and fetches the options,
// then prints them or formats the page into a temporary file that is renamed over the target.
// Failures end with exit status 1.
struct documented_command {
    const command_text* text;
    std::vector<option_doc> (*docs)();
};

// Serves a command without an option list, so main can call `docs` without testing for null.
std::vector<option_doc> no_options()
{
    return {};
}

const documented_command COMMANDS[] = {
    {&TRACE_REPORT_TEXT, no_options},
    {&TRACE_STATS_TEXT, trace_stats_option_docs},
    {&TRACE_BATTLE_TEXT, trace_battle_option_docs},
    {&TRACE_MERGE_TEXT, trace_merge_option_docs},
    {&TRACE_REPLAY_TEXT, trace_replay_option_docs},
    {&WARRIOR_ASM_TEXT, warrior_asm_option_docs},
    {&WARRIOR_LIST_TEXT, warrior_list_option_docs},
    {&WARRIOR_TUNE_TEXT, warrior_tune_option_docs},
    {&REDTRACE_HILL_TEXT, redtrace_hill_option_docs},
};

const documented_command* find_command(std::string_view name)
{
    for (const documented_command& command : COMMANDS) {
        if (command.text->name == name) {
            return &command;
        }
    }
    return nullptr;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "redtrace-man-page: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return fail("usage: redtrace-man-page COMMAND FILE | --options COMMAND");
    }
    const bool list_options = std::string_view(argv[1]) == "--options";
    // The command is the second argument after --options and the first otherwise.
    const documented_command* command = find_command(list_options ? argv[2] : argv[1]);
    if (command == nullptr) {
        return fail(std::string("unknown command '") + (list_options ? argv[2] : argv[1]) + "'");
    }
    const std::vector<option_doc> docs = command->docs();
    if (list_options) {
        for (const option_doc& doc : docs) {
            // The length is passed explicitly, so the name needs no terminating zero.
            std::printf("%.*s\n", static_cast<int>(doc.name.size()), doc.name.data());
        }
        // Flushing here brings buffered write errors, such as a full disk, into the exit status.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Written beside the target and renamed, so a failed run leaves no partial page.
    const std::string path = argv[2];
    // Lies in the target's own folder, which keeps the rename within one directory.
    const std::string temporary = path + ".tmp";
    const std::string page = format_man_page(*command->text, docs, REDTRACE_VERSION);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << page;
        // Closed before the test because the last bytes may be written only then. A failed open
        // also leaves the stream in a failed state, so it is caught by the same test.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return fail("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return fail("cannot rename " + temporary + " to " + path);
    }
    return 0;
}
