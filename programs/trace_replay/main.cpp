// trace-replay: plays one round of a pairing again and prints its steps, its core or its page.
#include <cstdio>
#include <string>
#include <utility>

#include "common/output.h"
#include "programs/battle_setup/load.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/run_output/output_set.h"
#include "programs/support/command_line.h"
#include "programs/support/failure.h"
#include "programs/trace_replay/loss_of.h"
#include "programs/trace_replay/options.h"
#include "replay/replay_page.h"
#include "replay/round_steps.h"
#include "replay/step_text.h"
#include "runrecord/run_folder.h"

namespace {

// Replays one round between two warriors and writes it in the form the options ask for. For a run
// folder, the record supplies the parameters, the warriors' text and, with --loss-of, the pairing
// and round; for warrior files, the parser has already settled the pairing. Both paths meet where
// the two warriors are loaded. The round is then played once into a recording, and the page and
// the standard output text are both formatted from it.
constexpr char PROGRAM[] = "trace-replay";

// The run in DIR/battle.json as the command's setup: its parameters and mode. The warriors come
// from the record alone (play_record_warrior).
redtrace::status read_run_setup(redtrace::replay_command& command, redtrace::run_folder& folder,
                                redtrace::run_record& record)
{
    using namespace redtrace;
    // A replay works out its steps itself and needs only the record, so the folder's traces are
    // asked for unread.
    status st = read_run_folder(command.run_dir, folder, folder_traces::unread);
    if (!st.ok()) {
        return st;
    }
    record = folder.record;
    command.parameters = record.parameters;
    command.load_file = record.load_file;
    // The names keep the record's order, so that warrior_files[k] and record.warriors[k] are the
    // same warrior: main uses the pairing's numbers as indexes into both. With a folder these
    // names serve only as labels.
    command.warrior_files.clear();
    for (const run_warrior& w : record.warriors) {
        command.warrior_files.push_back(w.file);
    }
    return status_ok();
}

// Warrior k of the record as the run played it: its load-file text in the record. The files the
// record names are never opened: the record may come from anyone, and its paths were relative to
// wherever the battle ran.
redtrace::status play_record_warrior(const redtrace::run_record& record, std::uint32_t k, const std::string& dir,
                                     redtrace::redcode_warrior& w)
{
    using namespace redtrace;
    const run_warrior& recorded = record.warriors[k];
    // Prefix for the messages about this text, so that an error points into the record: for k = 1
    // it ends in warriors[1].load_file_text.
    const std::string where = dir + "/" + RUN_RECORD_NAME + ": warriors[" + std::to_string(k) + "].load_file_text";
    if (!recorded.has_load_file_text) {
        return status_error(error_code::run_record_bad,
                            where + ": missing: the record is older than replays from the record alone; run the " +
                                "battle again, or replay with the warrior files and the run's options instead of " +
                                dir);
    }
    status loaded = load_battle_warrior_text(recorded.load_file_text, where, record.parameters, w);
    if (loaded.ok()) {
        // Done only after a successful load. The record has the last word on name and author: an
        // author it does not hold becomes empty, even if the load-file text gave one.
        w.name = recorded.name;
        w.author = recorded.has_author ? recorded.author : std::string();
        // The source lines come from the record's listing, so that the page names them as a
        // replay of the source files would.
        const bool from_source = recorded.has_listing && recorded.listing.size() == w.code.size() &&
                                 !recorded.listing.empty() && recorded.listing[0].has_source;
        // Lines pair with instructions by position, so a listing whose length differs from the
        // code's is passed over whole. The first entry's has_source decides for the entire
        // listing, and it is read only after the test for an empty one.
        if (from_source) {
            for (const run_instruction& line : recorded.listing) {
                w.lines.push_back({line.line, line.source});
            }
        }
    }
    return loaded;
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
        run_folder folder;
        if (status read = read_run_setup(command, folder, record); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
        // Has to come before find_replayed_pairing, which derives pairing_index from the pairing
        // and checks the round against the run.
        if (command.has_loss_of) {
            std::string usage;
            if (status found = find_loss_of(command, folder, usage); !found.ok()) {
                return report_failure(PROGRAM, found);
            }
            if (!usage.empty()) {
                return replay_usage_error(usage);
            }
        }
        const run_shape run = run_shape_of(record);
        // For warrior files the parser made this call. With a folder it has to wait until here,
        // because the warrior count, the shard and the rounds per pairing come from the record.
        if (std::string error = find_replayed_pairing(command, run); !error.empty()) {
            return replay_usage_error(error);
        }
    }
    redcode_warrior warriors[2];
    replay_labels labels;
    // Slots 0 and 1 are warriors A and B of the pairing: --pairing 2,5 loads warrior 2 into slot 0
    // and warrior 5 into slot 1. The labels keep the run's numbers 2 and 5, not the slots.
    const std::uint32_t indexes[2] = {command.pairing_a, command.pairing_b};
    for (int k = 0; k < 2; ++k) {
        const std::string& file = command.warrior_files[indexes[k]];
        std::string note;
        status loaded = command.run_dir.empty() ? load_battle_warrior(file, command.parameters, command.load_file,
                                                                      warriors[k], nullptr, &note)
                                                : play_record_warrior(record, indexes[k], command.run_dir, warriors[k]);
        if (!loaded.ok()) {
            report_failure(PROGRAM, loaded);
            // Only the file loader is handed the note, so for a warrior from the record it stays
            // empty and the failure stands alone.
            if (!note.empty()) {
                print_diagnostic(PROGRAM, note);
            }
            return 1;
        }
        labels.warriors[k] = {indexes[k], warrior_name(warriors[k], file), warriors[k].author, file, warriors[k].lines};
    }

    round_recording recording;
    status played =
        replay_round(command.parameters, warriors[0], warriors[1], command.pairing_index, command.round, recording);
    if (!played.ok()) {
        return report_failure(PROGRAM, played);
    }
    // The length of the round is known only once it has been played, so the option table could not
    // check this. The upper end is included: after 120 cycles, 120 is accepted and 121 refused.
    // The check precedes the page, so a bad cycle creates no file.
    if (command.has_at && command.at > recording.cycles) {
        return replay_usage_error("--at " + std::to_string(command.at) + " is not in 0 .. " +
                                  std::to_string(recording.cycles) + ", the cycles of the round");
    }

    if (command.has_html) {
        output_set outputs;
        interrupt_cleanup on_interrupt;
        const std::size_t page = output_set_add(outputs, command.html_file, output_rules::single_file, "");
        // Armed before the output is opened, so that the interrupt handling is in place by the
        // time there is a file to clean up. Each later step runs only if the one before succeeded,
        // and a failure at any of them ends in the discard below.
        status written = interrupt_cleanup_arm(on_interrupt, outputs, PROGRAM, untouched_outputs({command.html_file}));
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
    // The parser has refused --core together with --json or --pspace, so the order of these
    // branches hides no request. --html alone leaves the text empty; --html with --json writes the
    // page and prints the JSON as well.
    if (command.core) {
        // Without --at the core is shown after the last cycle, whereas the page opens at cycle 0.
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
    // A page, if asked for, has been committed by now, so a 1 from here concerns standard output
    // alone.
    return finish_standard_output(PROGRAM) ? 0 : 1;
}
