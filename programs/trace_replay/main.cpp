// trace-replay: plays one round of a pairing again and prints its steps, its core or its page.
#include <cstdio>
#include <string>

#include "common/output.h"
#include "programs/battle_setup/load.h"
#include "programs/support/failure.h"
#include "programs/trace_replay/options.h"
#include "replay/replay_page.h"
#include "replay/round_steps.h"
#include "replay/step_text.h"

namespace {

constexpr char PROGRAM[] = "trace-replay";

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    replay_command command;
    if (int exit_status = parse_replay_command(argc, argv, command); exit_status != 0 || command.help ||
                                                                     command.version) {
        return exit_status;
    }

    if (!command.run_dir.empty()) {
        return report_failure(PROGRAM, status_error(error_code::bad_parameters,
                                                    command.run_dir + ": reading a run's folder is not supported yet"));
    }
    redcode_warrior warriors[2];
    replay_labels labels;
    const std::uint32_t indexes[2] = {command.pairing_a, command.pairing_b};
    for (int k = 0; k < 2; ++k) {
        const std::string& file = command.warrior_files[indexes[k]];
        status loaded = load_battle_warrior(file, command.parameters, command.load_file, warriors[k]);
        if (!loaded.ok()) {
            return report_failure(PROGRAM, loaded);
        }
        labels.warriors[k] = {indexes[k], warrior_name(warriors[k], file), warriors[k].author, file};
    }

    round_recording recording;
    status played = replay_round(command.parameters, warriors[0], warriors[1], command.pairing_index, command.round,
                                 recording);
    if (!played.ok()) {
        return report_failure(PROGRAM, played);
    }
    if (command.has_at && command.at > recording.cycles) {
        return replay_usage_error("--at " + std::to_string(command.at) + " is not in 0 .. " +
                                  std::to_string(recording.cycles) + ", the cycles of the round");
    }

    if (command.has_html) {
        status written = write_file_replacing(
            command.html_file, format_replay_page(recording, labels, command.has_at ? command.at : 0));
        if (!written.ok()) {
            return report_failure(PROGRAM, written);
        }
    }
    std::string text;
    if (command.core) {
        text = format_core(core_after_cycles(recording, command.has_at ? command.at : recording.cycles),
                           recording.core_size);
    } else if (command.json) {
        text = format_step_json(recording, labels);
    } else if (!command.has_html) {
        text = format_step_log(recording, labels);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finish_standard_output(PROGRAM) ? 0 : 1;
}
