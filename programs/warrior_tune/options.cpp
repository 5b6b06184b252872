// Argument parsing of warrior-tune.
#include "programs/warrior_tune/options.h"

#include <thread>

namespace redtrace {

// Defines the tuner's command line and turns argv into a filled tune_command. Rows of TABLE pair
// an option with a function that stores its value in the record and returns an error text, where
// an empty text means success. Rules that involve several options or the operands wait for
// finish_tune_command, which needs the whole line read first and also picks the search when none
// was named. parse_tune_command puts the machine's thread count in the record, then hands the
// record and the definition to start_command.
const command_text WARRIOR_TUNE_TEXT = {
    .name = "warrior-tune",
    .summary = "tune the constants of a warrior",
    .synopsis = "warrior-tune [OPTIONS] --vary NAME=LO..HI[/STEP] [--vary ...] WARRIOR OPPONENT...",
    .description =
        "Plays variants of WARRIOR, each with its EQU constants set as warrior-asm -D sets them, in\n"
        "benchmark mode against every OPPONENT (as trace-battle --challenger plays them) and ranks\n"
        "them by their score, (3 wins + ties) * 100 / rounds averaged over the opponents, with its\n"
        "standard error. Every variant meets the same placements. A variant that does not assemble\n"
        "is recorded with the assembler's message and skipped. Prints the ten best.\n",
    .footer =
        "Without --search the whole grid is played when it has no more variants than the budget,\n"
        "else the refining search. With --csv FILE the variants played are kept in FILE.partial\n"
        "until the outputs are written; after a stop, the same line with --resume FILE.partial goes\n"
        "on. Presets (core size / cycles / max processes / max length / min distance):\n",
    .exit_status =
        "0 when the variants were played and the outputs written, 1 when WARRIOR, an opponent or\n"
        "the --resume file cannot be read, a line of the --resume file is damaged or an output\n"
        "cannot be written (files already there stay as they were), 2 after a usage error.\n",
    .help_column = 25,
    .footer_table = [] { return hill_preset_help_table(false); },
};

namespace {

using command = tune_command;
using shared = battle_option_rows<command>;

std::string add_vary(command& record, const option_value& value)
{
    tuned_constant c;
    // The parser fills c and reports through its return value, so c counts only when the text is
    // empty.
    std::string problem = parse_tuned_constant(value.text, c);
    if (!problem.empty()) {
        return "--vary " + problem;
    }
    // A second range for a known name is refused, not merged or taken as a replacement: step=1..5
    // followed by step=10..20 is an error.
    for (const tuned_constant& given : record.constants) {
        if (given.name == c.name) {
            return "--vary " + c.name + " is given twice: give each constant one range";
        }
    }
    // Appending keeps the constants in the order of the command line.
    record.constants.push_back(c);
    return {};
}

std::string set_search(command& record, const option_value& value)
{
    // The search field already holds grid by default, so its value can't show whether the user
    // asked for it. finish_tune_command needs this flag to tell a requested grid, which may be an
    // error, from an open choice.
    record.search_given = true;
    if (!tune_search_named(value.text, record.search)) {
        return "option '--search': '" + std::string(value.text) + "' is not grid, random or refine";
    }
    return {};
}

std::string set_threads(command& record, const option_value& value)
{
    // The cast loses nothing as long as the table row keeps the value within 1 to 1024.
    record.threads = static_cast<unsigned>(value.number);
    return {};
}

std::string set_csv(command& record, const option_value& value)
{
    record.csv = value.text;
    // An empty name is how the record says that no file was asked for. Accepting --csv "" would
    // therefore drop the output silently, so it is an error; the other file options follow the
    // same rule.
    return record.csv.empty() ? "option '--csv' needs a file" : "";
}

std::string set_best(command& record, const option_value& value)
{
    record.best = value.text;
    return record.best.empty() ? "option '--best' needs a file" : "";
}

std::string set_html(command& record, const option_value& value)
{
    record.html = value.text;
    return record.html.empty() ? "option '--html' needs a file" : "";
}

// K/M with 0 <= K < M: two decimal numbers and a slash, nothing else.
std::string set_shard(command& record, const option_value& value)
{
    const std::string text = value.text;
    const std::string bad = "option '--shard': '" + text + "' is not K/M with 0 <= K < M";
    const std::size_t slash = text.find('/');
    std::int64_t index = 0;
    std::int64_t count = 0;
    // The test for a missing slash must come first, because npos + 1 wraps to 0 and the second
    // substr would then take the whole text as M. The minimum of 1 for M rules out a division into
    // no shards. So 2/4 is accepted, 4/4 fails on index >= count, and 0/1 is a single shard
    // holding everything.
    if (slash == std::string::npos || !parse_integer(text.substr(0, slash).c_str(), 0, INT64_MAX, &index) ||
        !parse_integer(text.substr(slash + 1).c_str(), 1, INT64_MAX, &count) || index >= count) {
        return bad;
    }
    // The record changes only after every check has passed. Both numbers are non-negative by then,
    // so the unsigned casts keep their values.
    record.has_shard = true;
    record.shard_index = static_cast<std::uint64_t>(index);
    record.shard_count = static_cast<std::uint64_t>(count);
    return {};
}

std::string set_resume(command& record, const option_value& value)
{
    record.resume = value.text;
    return record.resume.empty() ? "option '--resume' needs a file" : "";
}

std::string set_merge(command& record, const option_value& value)
{
    // A non-empty name here also switches finish_tune_command to its merge branch, where the
    // operands are CSV files instead of warriors.
    record.merge = value.text;
    return record.merge.empty() ? "option '--merge' needs a file" : "";
}

// The --confirm and --confirm-rounds rows start at 1, which keeps 0 free to mean "not given" in
// the later checks. --threads has its own setter because its field is unsigned, while the fields
// passed to store_number here are std::int64_t.
constexpr option_row<command> TABLE[] = {
    {{"--vary", 0, value_kind::text, "NAME=LO..HI[/STEP]", 0, 0,
      "vary the EQU constant NAME from LO to HI by STEP (1);\nrepeatable, one per constant"},
     add_vary},
    {{"--search", 0, value_kind::text, "KIND", 0, 0,
      "grid: every variant; random: budget variants drawn with\nthe seed; refine: random, then a local search "
      "around the best"},
     set_search},
    {{"--budget", 0, value_kind::number, "N", 1, INT64_MAX, "variants played at most ({default})", DEFAULT_TUNE_BUDGET},
     store_number<&command::budget>},
    {{"--csv", 0, value_kind::text, "FILE", 0, 0, "write one CSV line per variant to FILE"}, set_csv},
    {{"--best", 0, value_kind::text, "FILE", 0, 0, "write WARRIOR with the best values in its EQU lines to FILE"},
     set_best},
    {{"--html", 0, value_kind::text, "FILE", 0, 0,
      "write a page to FILE: the score over one constant, a heat\nmap over two, each constant's best score over more"},
     set_html},
    {{"--confirm", 0, value_kind::number, "K", 1, INT64_MAX,
      "play the best K again on other placements and rank them\nby that"},
     store_number<&command::confirm>},
    {{"--confirm-rounds", 0, value_kind::number, "R", 1, LARGEST_ROUNDS,
      "rounds per pairing of the confirmation (--rounds)"},
     store_number<&command::confirm_rounds>},
    shared::preset,
    shared::rounds,
    shared::core_size,
    shared::cycles_untraced,
    shared::max_processes,
    shared::max_length,
    shared::min_distance,
    shared::pspace_size,
    shared::seed,
    shared::position,
    shared::positions,
    {{"--shard", 0, value_kind::text, "K/M", 0, 0,
      "play only the variants whose number is K mod M, for --merge\n(with --csv; grid or random search)"},
     set_shard},
    {{"--resume", 0, value_kind::text, "FILE", 0, 0,
      "go on with a stopped run: reuse the variants FILE holds, a\ncheckpoint or CSV of the same run, and play the "
      "rest"},
     set_resume},
    {{"--merge", 0, value_kind::text, "OUT", 0, 0,
      "put the shards' CSVs, the operands, together into OUT as the\nwhole run's CSV"},
     set_merge},
    {{"--threads", 0, value_kind::number, "N", 1, 1024, "variants played at once (all cores)"}, set_threads},
    {{"--quiet", 0, value_kind::none, "", 0, 0, "no progress bar on standard error"}, store_true<&command::quiet>},
};

// After the whole line: the constants and operands, then the battle's setup for the opponents.
std::string finish_tune_command(command& record, std::span<const char* const> operands)
{
    // Merging is settled first and returns early, since it needs no --vary, no opponents and no
    // battle setup; the checks further down would reject a valid merge line.
    if (!record.merge.empty()) {
        if (!record.resume.empty()) {
            return "--resume goes on with a tuning run, not with --merge: give it to the run";
        }
        if (operands.empty()) {
            return "--merge OUT needs the shards' CSV files after it";
        }
        record.shard_csvs.assign(operands.begin(), operands.end());
        return {};
    }
    if (record.constants.empty()) {
        return "no --vary: give at least one constant to vary, as --vary step=2..20/2";
    }
    if (operands.size() < 2) {
        return operands.empty() ? "missing WARRIOR and OPPONENT" : "missing OPPONENT: give at least one";
    }
    // All operands are checked before the first one is stored, so an empty argument is reported
    // here and not later as a file that can't be opened.
    for (const char* operand : operands) {
        if (*operand == '\0') {
            return "an empty WARRIOR or OPPONENT";
        }
    }
    record.warrior_file = operands[0];
    record.opponent_files.assign(operands.begin() + 1, operands.end());
    const std::uint64_t size = grid_size(record.constants);
    // The option's minimum is 1, so the cast is exact and the comparisons with the grid size are
    // unsigned on both sides.
    const auto budget = static_cast<std::uint64_t>(record.budget);
    // With the default budget of 1000, a grid of 1000 variants is played whole and one of 1001
    // goes to refine. An explicit grid above the budget is an error instead of being cut short; an
    // explicit random or refine search passes at any size.
    if (!record.search_given) {
        record.search = size <= budget ? tune_search::grid : tune_search::refine;
    } else if (record.search == tune_search::grid && size > budget) {
        return "the grid has " + (size == UINT64_MAX ? std::string("more than 2^64") : std::to_string(size)) +
               " variants, above the budget of " + std::to_string(budget) + ": give --budget " + std::to_string(size) +
               ", larger steps, or --search refine";
    }
    // These checks must follow the choice of search: a shard without --search whose grid exceeds
    // the budget has just been given refine, and is refused below for that reason.
    if (record.has_shard) {
        if (record.csv.empty()) {
            return "--shard writes its variants with --csv FILE: give it";
        }
        if (record.search == tune_search::refine) {
            return "--shard splits a grid or random search, whose variants are known before any plays: give "
                   "--search grid or random";
        }
        // A shard knows only its own part of the scores, so a ranking or a best variant taken from
        // it could differ from the whole run's.
        if (record.confirm != 0 || !record.best.empty() || !record.html.empty()) {
            return "--confirm, --best and --html need the whole run: give them to no shard";
        }
    }
    if (record.confirm_rounds != 0 && record.confirm == 0) {
        return "--confirm-rounds goes with --confirm K";
    }
    if (record.confirm != 0 &&
        (record.parameters.fixed_position || record.parameters.positions == position_rule::all)) {
        return "--confirm plays on other placements, and a fixed position or --positions all has no others: use "
               "--positions spread or random placements";
    }
    // The battle setup sees the tuned warrior as the sole challenger, and subspan(1) leaves it
    // only the opponents. Its error text, if any, becomes the result of this function.
    record.challenger_files.assign(1, record.warrior_file);
    return finish_battle_setup(record, operands.subspan(1), false);
}

}  // namespace

// TABLE and finish_tune_command are local to this file, so other code reaches them through this
// object.
const command_definition<tune_command> WARRIOR_TUNE_COMMAND = {WARRIOR_TUNE_TEXT, TABLE, finish_tune_command};

std::vector<option_doc> warrior_tune_option_docs()
{
    // The docs come from the same definition the parser uses, so a changed row shows up in both.
    return command_option_docs(WARRIOR_TUNE_COMMAND);
}

command_start parse_tune_command(int argc, char** argv, tune_command& command)
{
    // The standard lets hardware_concurrency return 0 when the count is unknown, hence the
    // fallback to 1. The default must be set before start_command runs, or it would overwrite a
    // --threads value.
    const unsigned hardware = std::thread::hardware_concurrency();
    command.threads = hardware == 0 ? 1 : hardware;
    return start_command(argc, argv, WARRIOR_TUNE_COMMAND, command);
}

}  // namespace redtrace
