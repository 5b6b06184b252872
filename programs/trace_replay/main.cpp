// trace-replay: plays one round of a pairing again and prints its steps, its core or its page.
#include <cstdio>
#include <string>
#include <utility>

#include "common/output.h"
#include "programs/battle_setup/load.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/run_output/output_set.h"
#include "programs/support/failure.h"
#include "programs/trace_replay/options.h"
#include "replay/replay_page.h"
#include "replay/round_steps.h"
#include "replay/step_text.h"
#include "runrecord/run_folder.h"

namespace {

constexpr char PROGRAM[] = "trace-replay";

// The run in DIR/battle.json as the command's setup: its parameters, mode and warrior files.
redtrace::status read_run_setup(redtrace::replay_command& command, redtrace::run_record& record)
{
    using namespace redtrace;
    run_folder folder;
    status st = read_run_folder(command.run_dir, folder, folder_traces::unread);
    if (!st.ok()) {
        return st;
    }
    record = std::move(folder.record);
    command.parameters = record.parameters;
    command.load_file = record.load_file;
    command.warrior_files.clear();
    for (const run_warrior& w : record.warriors) {
        command.warrior_files.push_back(w.file);
    }
    return status_ok();
}

// The warrior file is the one the run played: its SHA-256 is the one battle.json records.
redtrace::status check_warrior_digest(const std::string& file, const std::string& recorded, const std::string& dir)
{
    using namespace redtrace;
    std::string digest;
    status st = file_sha256(file, digest);
    if (st.ok() && digest != recorded) {
        return status_error(error_code::run_record_bad, file + ": its SHA-256 is not the one " + dir + "/" +
                                                            RUN_RECORD_NAME +
                                                            " records: the file changed since the run");
    }
    return st;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    replay_command command;
    if (const command_start start = parse_replay_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }

    run_record record;
    if (!command.run_dir.empty()) {
        if (status read = read_run_setup(command, record); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
        const run_shape run = run_shape_of(record);
        if (std::string error = find_replayed_pairing(command, run); !error.empty()) {
            return replay_usage_error(error);
        }
    }
    redcode_warrior warriors[2];
    replay_labels labels;
    const std::uint32_t indexes[2] = {command.pairing_a, command.pairing_b};
    for (int k = 0; k < 2; ++k) {
        const std::string& file = command.warrior_files[indexes[k]];
        status loaded = load_battle_warrior(file, command.parameters, command.load_file, warriors[k]);
        if (loaded.ok() && !command.run_dir.empty()) {
            loaded = check_warrior_digest(file, record.warriors[indexes[k]].sha256, command.run_dir);
        }
        if (!loaded.ok()) {
            return report_failure(PROGRAM, loaded);
        }
        labels.warriors[k] = {indexes[k], warrior_name(warriors[k], file), warriors[k].author, file, warriors[k].lines};
    }

    round_recording recording;
    status played =
        replay_round(command.parameters, warriors[0], warriors[1], command.pairing_index, command.round, recording);
    if (!played.ok()) {
        return report_failure(PROGRAM, played);
    }
    if (command.has_at && command.at > recording.cycles) {
        return replay_usage_error("--at " + std::to_string(command.at) + " is not in 0 .. " +
                                  std::to_string(recording.cycles) + ", the cycles of the round");
    }

    if (command.has_html) {
        output_set outputs;
        interrupt_cleanup on_interrupt;
        const std::size_t page = output_set_add(outputs, command.html_file, output_rules::single_file, "");
        status written = interrupt_cleanup_arm(on_interrupt, outputs);
        if (written.ok()) {
            written = output_set_open(outputs);
        }
        if (written.ok()) {
            written =
                output_set_write(outputs, page, format_replay_page(recording, labels, command.has_at ? command.at : 0));
        }
        if (written.ok()) {
            written = output_set_commit(outputs);
        }
        if (!written.ok()) {
            output_set_discard(outputs);
            return report_failure(PROGRAM, written);
        }
    }
    std::string text;
    if (command.core) {
        text = format_core(core_after_cycles(recording, command.has_at ? command.at : recording.cycles),
                           recording.core_size);
    } else if (command.json) {
        text = format_step_json(recording, labels, command.pspace);
    } else if (!command.has_html) {
        text = format_step_log(recording, labels, command.pspace);
    } else if (command.pspace) {
        text = format_pspace_text(recording, labels);
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finish_standard_output(PROGRAM) ? 0 : 1;
}
