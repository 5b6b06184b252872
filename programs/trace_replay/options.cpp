// Argument parsing of trace-replay.
#include "programs/trace_replay/options.h"

#include <filesystem>

#include "battle/tournament.h"

namespace redtrace {

// Turns trace-replay's arguments into a replay_command and settles which pairing and round are
// meant. Setters store single values, and the checks that involve several options wait for the end
// of the line, so that the order of the options does not matter. For warrior files those checks
// finish by calling find_replayed_pairing; for a run's folder they only note the directory, and
// the caller makes that call once the record is read. Help text, option rows and final check are
// joined in one command definition, which parsing, usage errors and the option docs share.
const command_text TRACE_REPLAY_TEXT = {
    .name = "trace-replay",
    .summary = "play one round of a battle again and show every executed instruction",
    .synopsis = "trace-replay [OPTIONS] [--pairing A,B] [--round R] (DIR | WARRIOR...)",
    .description =
        "Plays rounds 0 .. R-1 of the pairing (A, B) as trace-battle plays them, then round R turn by\n"
        "turn, and prints one line per executed instruction and the outcome. The run is given as\n"
        "trace-battle's warriors and options, or as the folder DIR that trace-battle --out wrote:\n"
        "its record holds each warrior's load-file text, and no warrior file is read.\n"
        "An LDP or STP line names the P-space location it read or wrote and the value; --pspace\n"
        "adds each warrior's P-space before and after the round. The --html page shows the core at\n"
        "any cycle with both P-spaces, the process queues, the selected cell with its neighbours,\n"
        "source line and last writer, and runs to a cell's write or execution or a process change.\n",
    .footer = "Presets are those of trace-battle (see trace-battle --help).\n",
    .exit_status =
        "0 when the round was replayed and its output written, 1 when a warrior or the run's\n"
        "record could not be read or an output could not be written, 2 after a usage error\n"
        "(among them a pairing the run does not play and a round or cycle out of range).\n",
    .help_column = 23,
};

namespace {

using command = replay_command;
using shared = battle_option_rows<command>;

// No limit in practice: how many rounds a warrior lost is known only when the rounds log is read.
constexpr std::int64_t LARGEST_NTH = INT64_MAX;

// A row of the battle's setup that also notes that it was given (DIR brings its own).
template <const option_row<command>& row>
std::string setup_option(command& record, const option_value& value)
{
    // Set even if the row's own setter then refuses the value. finish_replay_command reads the
    // flag to turn down battle options given beside DIR.
    record.parameters_given = true;
    return row.set(record, value);
}

// Keeps the shared row's doc, with its help and value range, and swaps only the setter. The row is
// a template argument, so setup_option<row> is an ordinary function that needs no captured state
// and can stand in a constexpr table.
template <const option_row<command>& row>
constexpr option_row<command> setup_row()
{
    return {row.doc, setup_option<row>};
}

std::string set_pairing(command& record, const option_value& value)
{
    const std::string text = value.text;
    const std::size_t comma = text.find(',');
    std::int64_t a = 0;
    std::int64_t b = 0;
    // The test for a missing comma must come first: npos + 1 wraps to 0, so the second substr
    // would read the whole text again. The UINT32_MAX bound makes the casts below lossless.
    // Whether the run plays A against B is left to find_replayed_pairing.
    if (comma == std::string::npos || !parse_integer(text.substr(0, comma).c_str(), 0, UINT32_MAX, &a) ||
        !parse_integer(text.substr(comma + 1).c_str(), 0, UINT32_MAX, &b)) {
        return "--pairing: '" + text + "' is not two warrior indexes A,B";
    }
    record.has_pairing = true;
    record.pairing_a = static_cast<std::uint32_t>(a);
    record.pairing_b = static_cast<std::uint32_t>(b);
    return {};
}

// The option row limits R only to what any run could have; the run's own number of rounds may come
// from a later --rounds or from the record. has_round tells an explicit --round 0 from the
// default, which matters when --loss-of is given too.
std::string set_round(command& record, const option_value& value)
{
    record.has_round = true;
    record.round = static_cast<std::uint32_t>(value.number);
    return {};
}

std::string set_loss_of(command& record, const option_value& value)
{
    record.has_loss_of = true;
    record.loss_of = value.text;
    return record.loss_of.empty() ? "option '--loss-of' needs a warrior" : "";
}

std::string set_nth(command& record, const option_value& value)
{
    record.has_nth = true;
    record.nth = static_cast<std::uint64_t>(value.number);
    return {};
}

// Cycle 0 is a valid request, so has_at rather than the value says whether the option was given.
// Without it the core is taken at the end of the round and the page opens at the start.
std::string set_at(command& record, const option_value& value)
{
    record.has_at = true;
    record.at = static_cast<std::uint32_t>(value.number);
    return {};
}

std::string set_html(command& record, const option_value& value)
{
    record.has_html = true;
    record.html_file = value.text;
    return record.html_file.empty() ? "option '--html' needs a file" : "";
}

// This command's own --cycles row, capped at LARGEST_TRACED_CYCLES, the same bound that --at has.
// It still passes through setup_row in the table, so it counts as a battle option.
constexpr option_row<command> CYCLES = {
    {"--cycles", 0, value_kind::number, "N", 1, LARGEST_TRACED_CYCLES, "turns of each warrior before a tie ({default})",
     DEFAULT_CYCLES},
    shared::store_parameter<&redcode_parameters::cycles, &given_parameters::cycles>};

// The rows written out in full may be combined with a run's folder; those made by setup_row are
// refused with one. A battle option added without setup_row would be accepted beside DIR without
// complaint.
constexpr option_row<command> TABLE[] = {
    {{"--pairing", 0, value_kind::text, "A,B", 0, 0, "the pairing of warriors A and B (the run's first)"}, set_pairing},
    {{"--round", 0, value_kind::number, "R", 0, LARGEST_ROUNDS - 1, "the round of the pairing, from {low} ({default})"},
     set_round},
    {{"--loss-of", 0, value_kind::text, "W", 0, 0, "with DIR: replay a round W (an index or a name) lost"},
     set_loss_of},
    {{"--nth", 0, value_kind::number, "K", 0, LARGEST_NTH, "with --loss-of: its K-th loss, from {low} ({default})"},
     set_nth},
    {{"--json", 0, value_kind::none, "", 0, 0, "print JSON Lines: one object per executed instruction"},
     store_true<&command::json>},
    {{"--core", 0, value_kind::none, "", 0, 0, "print the core's non-empty cells after the round"},
     store_true<&command::core>},
    {{"--pspace", 0, value_kind::none, "", 0, 0, "also print each warrior's P-space before and after the round"},
     store_true<&command::pspace>},
    {{"--at", 0, value_kind::number, "C", 0, LARGEST_TRACED_CYCLES,
      "--core after the first C cycles; --html opens at cycle C"},
     set_at},
    {{"--html", 0, value_kind::text, "FILE", 0, 0, "write the round's viewer page to FILE"}, set_html},
    setup_row<shared::preset>(),
    setup_row<shared::challenger>(),
    setup_row<shared::rounds>(),
    setup_row<shared::core_size>(),
    setup_row<CYCLES>(),
    setup_row<shared::max_processes>(),
    setup_row<shared::max_length>(),
    setup_row<shared::min_distance>(),
    setup_row<shared::pspace_size>(),
    setup_row<shared::seed>(),
    setup_row<shared::position>(),
    setup_row<shared::positions>(),
    setup_row<shared::load_file>(),
};

// After the whole line: the outputs' checks, then the run's folder or the battle's setup.
std::string finish_replay_command(command& record, std::span<const char* const> operands)
{
    // Conflicts between options are settled before the operands are looked at, so they are
    // reported whatever the operands name.
    if (record.json && record.core) {
        return "--json and --core are two outputs: give one";
    }
    if (record.pspace && record.core) {
        return "--pspace goes with the step log or --json, not with --core";
    }
    if (record.has_at && !record.core && !record.has_html) {
        return "--at needs --core or --html";
    }
    if (record.has_nth && !record.has_loss_of) {
        return "--nth needs --loss-of";
    }
    if (record.has_loss_of && (record.has_pairing || record.has_round)) {
        return "--loss-of finds the pairing and the round: give no --pairing or --round with it";
    }
    // Passing an error code keeps is_directory from throwing. A path that cannot be examined
    // counts as no folder and goes on to the messages below.
    std::error_code ignored;
    if (operands.size() == 1 && std::filesystem::is_directory(operands[0], ignored)) {
        if (record.parameters_given) {
            return "the run in " + std::string(operands[0]) +
                   " brings its own warriors and parameters: give no battle options with it";
        }
        record.run_dir = operands[0];
        return {};
    }
    // With challengers given, a single warrior file is enough for a battle, so that case goes on
    // to the setup.
    if (operands.size() == 1 && record.challenger_files.empty()) {
        // One word is either a run's folder or a mistake: say which was looked for.
        return std::string(operands[0]) + " is not a run's folder, and a run of warrior files needs at least two";
    }
    if (record.has_loss_of) {
        return "--loss-of reads the rounds log of a run's folder: give DIR";
    }
    std::string error = finish_battle_setup(record, operands, true);
    if (error.empty()) {
        run_shape run;
        // Counted only after finish_battle_setup has succeeded. The list has to include the
        // challengers, because find_replayed_pairing takes indexes 0 .. c-1 of it as challengers
        // and c .. n-1 as their opponents. The shard keeps its default.
        run.warriors = static_cast<std::uint32_t>(record.warrior_files.size());
        run.challengers = static_cast<std::uint32_t>(record.challenger_files.size());
        error = find_replayed_pairing(record, run);
    }
    return error;
}

}  // namespace

const command_definition<replay_command> TRACE_REPLAY_COMMAND = {TRACE_REPLAY_TEXT, TABLE, finish_replay_command};

std::vector<option_doc> trace_replay_option_docs()
{
    return command_option_docs(TRACE_REPLAY_COMMAND);
}

int replay_usage_error(const std::string& message)
{
    return command_usage_error(TRACE_REPLAY_COMMAND, message);
}

command_start parse_replay_command(int argc, char** argv, replay_command& command)
{
    return start_command(argc, argv, TRACE_REPLAY_COMMAND, command);
}

std::string find_replayed_pairing(replay_command& command, const run_shape& run)
{
    const std::uint32_t n = run.warriors;
    const std::uint32_t c = run.challengers;
    if (!command.has_pairing) {
        // The first pairing of the shard is the one numbered by its index: walk the rows of the
        // play order (challenger or lower index first) to it, without building the others.
        std::uint64_t number = run.shard.index;
        // When the shard's index is past the last pairing there is no row to find, and the walk
        // would run on until the row length wrapped. The stored pairing is then left for the
        // checks below to judge.
        if (number < pairing_count(n, c)) {
            std::uint32_t a = 0;
            for (;; ++a) {
                // Row a holds the pairings whose first warrior is a. With n = 4 and no challengers
                // the rows have 3, 2 and 1 pairings: number 4 passes row 0 with 1 left over and
                // stops in row 1, giving a = 1 and b = 2 + 1 = 3.
                const std::uint64_t row = c != 0 ? n - c : n - a - 1;
                if (number < row) {
                    break;
                }
                number -= row;
            }
            command.pairing_a = a;
            // What is left of number is the offset within the row, whose first opponent is c with
            // challengers and a + 1 without. With n = 5 and c = 2, number 4 leaves 1 in row 1, so
            // the pairing is 1,3.
            command.pairing_b = static_cast<std::uint32_t>((c != 0 ? c : a + 1) + number);
        }
    }
    const std::uint32_t a = command.pairing_a;
    const std::uint32_t b = command.pairing_b;
    // The bounds come first, so that the later tests see only existing warriors. The last test
    // fixes the order of the two: without challengers 2,1 is refused although 1,2 is played, and
    // with them the challenger must be A.
    bool found = a < n && b < n && warriors_meet(c, a, b) && (c != 0 ? a < c : a < b);
    if (found) {
        // The number is computed only for a pairing that passed the tests above. It is stored
        // before the shard test, so pairing_index means something only when this function returns
        // an empty string.
        command.pairing_index = pairing_number(n, c, a, b);
        found = pairing_in_shard(command.pairing_index, run.shard);
    }
    if (!found) {
        std::string message = "pairing " + std::to_string(command.pairing_a) + "," + std::to_string(command.pairing_b) +
                              " is not played: the run plays ";
        if (c != 0) {
            message += "A,B for challengers A in 0 .. " + std::to_string(c - 1) + " and opponents B in " +
                       std::to_string(c) + " .. " + std::to_string(n - 1);
        } else {
            message += "A,B for 0 <= A < B <= " + std::to_string(n - 1);
        }
        // Named only for a run split into shards, where a pairing can be well formed and still
        // belong to another shard. With count 3 and index 1, the run plays pairings 1, 4, 7 and so
        // on.
        if (run.shard.count > 1) {
            message += ", the pairings numbered p in play order with p mod " + std::to_string(run.shard.count) + " = " +
                       std::to_string(run.shard.index);
        }
        return message;
    }
    // Rounds count from 0, so a run of 100 rounds accepts 0 .. 99. The limit is in
    // command.parameters, which must be filled from the record or the options before this call.
    if (command.round >= command.parameters.rounds) {
        return "round " + std::to_string(command.round) + " is not played: the rounds of a pairing are 0 .. " +
               std::to_string(command.parameters.rounds - 1);
    }
    return {};
}

}  // namespace redtrace
