// Argument parsing of redtrace-hill: one option table for every action, each action taking its own rows.
#include "programs/redtrace_hill/options.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "programs/support/command_line.h"

namespace redtrace {

// Turns the argument list of redtrace-hill into a filled hill_command, or into an exit status once
// a message has been printed. One table pairs each option's documentation with the setter that
// stores its value, so parsing and help draw on the same rows. Defaults are set first, the rows
// then overwrite them, and a second table says which operands and options each action takes. Apart
// from --help and --version, an option has to stand in both tables before an action accepts it.
const command_text REDTRACE_HILL_TEXT = {
    .name = "redtrace-hill",
    .summary = "keep hills of Redcode warriors in an SQLite database",
    .synopsis = "redtrace-hill ACTION DB [OPERANDS] [OPTIONS]",
    .description =
        "Keeps hills in the SQLite database DB (made on first use): players submit warriors, which\n"
        "challenge every warrior on the hill; the best SIZE stay.\n"
        "  create DB HILL [--preset P] [--rounds R] [--size S] [--open] [battle options]\n"
        "  player DB NAME                 add a player; prints their token once\n"
        "  submit DB HILL --player NAME [--wait] WARRIOR.red\n"
        "                                 queue a challenge (--wait: until it is played)\n"
        "  run DB [--once] [--threads N]  play queued challenges, oldest first, until none is left\n"
        "  run DB --slurm [--shards M]    the same, each challenge's pairings as a Slurm job array\n"
        "  standings DB HILL [--json]     the warriors on the hill, ranked\n"
        "  history DB HILL [--json]       the hill's challenges in the order played\n"
        "  backup DB FILE                 copy the database while it is in use\n"
        "  serve DB [--listen ADDRESS:PORT] [--workers N] [--queue-limit Q]\n"
        "                                 serve the hills over HTTP (pages and a JSON API) and\n"
        "                                 play their queued challenges; SIGTERM or SIGINT stops it\n",
    .footer =
        "Presets (core size / cycles / max processes / max length / min distance):\n"
        "  standard  8000 / 80000 / 8000 / 100 / 100 (the defaults)\n"
        "  nano      80 / 800 / 80 / 5 / 5\n"
        "  tiny      800 / 8000 / 800 / 20 / 20\n"
        "  lp        8000 / 80000 / 8 / 200 / 200 (limited processes)\n"
        "  large     55440 / 500000 / 10000 / 200 / 200\n",
    .exit_status =
        "0 when the action was done (submit --wait: the challenge was played), 1 when it failed (an\n"
        "unknown hill or player, a name taken, a source above 64 KiB, a database that cannot be\n"
        "used, a challenge that failed with --wait, an address that cannot be listened on), 2 after\n"
        "a usage error. serve exits 0 once stopped by SIGTERM or SIGINT.\n",
    .help_column = 23,
};

namespace {

using command = hill_command;
using shared = battle_option_rows<command>;

// Rounds lie one level down, inside `parameters`, where a pointer to a member of the command
// cannot reach, so this row has its own setter in place of store_number. An empty string returned
// by a setter means the value was taken; other text is the usage error.
std::string set_rounds(command& record, const option_value& value)
{
    record.parameters.rounds = value.number;
    return {};
}

// ADDRESS:PORT, the port 0 .. 65535 (0: one the system chooses); an IPv6 address in brackets.
std::string set_listen(command& record, const option_value& value)
{
    const std::string& text = value.text;
    // The last colon splits the text, so colons inside a bracketed IPv6 host stay with the host.
    const std::size_t colon = text.rfind(':');
    const std::string bad = "option '--listen' takes ADDRESS:PORT, not '" + text + "'";
    // Refuses a missing colon, an empty host, an empty port and a port of more than five
    // characters. For "localhost:8080" the colon is at 9 and the size is 14, so 15 < 14 is false
    // and it passes; "localhost:123456" has size 16 and is refused. Five digits at most also keep
    // the sum below from overflowing an int.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || colon + 6 < text.size()) {
        return bad;
    }
    std::string host = text.substr(0, colon);
    // The brackets only mark where the host ends, so they are taken off before it is stored. "[]"
    // leaves an empty host, which the check after the loop refuses.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    int port = 0;
    for (std::size_t k = colon + 1; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return bad;
        }
        // Builds the port digit by digit: "8080" goes 8, 80, 808, 8080. The largest value possible
        // here is 99999, so the range still has to be checked afterwards.
        port = port * 10 + (text[k] - '0');
    }
    if (host.empty() || port > 65535) {
        return bad;
    }
    // Host and port are stored only after every check, so a refused value leaves the defaults in
    // the record.
    record.listen_host = host;
    record.listen_port = port;
    return {};
}

// Refuses an empty name at once, so that an empty `player` after parsing can only mean that the
// option was not given. The check for submit relies on this.
std::string set_player(command& record, const option_value& value)
{
    record.player = value.text;
    return record.player.empty() ? "option '--player' needs a name" : "";
}

// Number rows carry their least and greatest value, which is why set_rounds tests no range. The
// lower bound 1 of --shards matters beyond parsing: the job array runs from 0 to M-1. A new row
// also needs its name in action_rules, or each action refuses it.
constexpr option_row<command> TABLE[] = {
    shared::preset,
    {{"--rounds", 0, value_kind::number, "R", 1, HILL_LARGEST_ROUNDS, "create: rounds per pairing (100)"}, set_rounds},
    {{"--size", 0, value_kind::number, "S", 1, HILL_LARGEST_SIZE, "create: warriors the hill holds (10)"},
     store_number<&command::size>},
    {{"--open", 0, value_kind::none, "", 0, 0, "create: sources visible to all (else only to their author)"},
     store_true<&command::open>},
    {{"--challenges-per-hour", 0, value_kind::number, "C", 0, 1000000,
      "create: challenges a player may send the hill an hour (0, no limit)"},
     store_number<&command::challenges_per_hour>},
    shared::core_size,
    shared::cycles_untraced,
    shared::max_processes,
    shared::max_length,
    shared::min_distance,
    shared::pspace_size,
    {{"--player", 0, value_kind::text, "NAME", 0, 0, "submit: the player the warrior is from"}, set_player},
    {{"--wait", 0, value_kind::none, "", 0, 0, "submit: play the queue until the challenge is played"},
     store_true<&command::wait>},
    {{"--once", 0, value_kind::none, "", 0, 0, "run: play one challenge at most"}, store_true<&command::once>},
    {{"--slurm", 0, value_kind::none, "", 0, 0, "run: play each challenge's pairings as a Slurm job array"},
     store_true<&command::slurm>},
    {{"--shards", 0, value_kind::number, "M", 1, 10000, "run --slurm: tasks of each job array (1)"},
     store_number<&command::shards>},
    {{"--threads", 0, value_kind::number, "N", 1, 1024, "run, submit --wait: pairings played at once (all cores)"},
     store_number<&command::threads>},
    {{"--listen", 0, value_kind::text, "ADDRESS:PORT", 0, 0, "serve: where to listen (127.0.0.1:8080)"}, set_listen},
    {{"--workers", 0, value_kind::number, "N", 0, 64, "serve: threads playing queued challenges (1)"},
     store_number<&command::workers>},
    {{"--queue-limit", 0, value_kind::number, "Q", 1, 1000000,
      "serve: challenges queued at most; a submission beyond is refused (1000)"},
     store_number<&command::queue_limit>},
    {{"--json", 0, value_kind::none, "", 0, 0, "standings, history: print one JSON object"},
     store_true<&command::json>},
    {{"--help", 'h', value_kind::none, "", 0, 0, "print this help"}, store_true<&command::help>},
    {{"--version", 0, value_kind::none, "", 0, 0, "print the version"}, store_true<&command::version>},
};

// What one action accepts. The names are views of string literals, which live as long as the
// program, so nothing here owns text.
struct action_rule {
    std::string_view name;
    std::size_t operands;                   // after the action, DB included
    std::string_view operand_names;         // for the usage error
    std::vector<std::string_view> options;  // besides --help and --version
};

const std::vector<action_rule>& action_rules()
{
    // Built once, on the first call, and never changed, so the iterator the parser keeps into it
    // stays valid.
    static const std::vector<action_rule> rules = {
        {"create",
         2,
         "DB HILL",
         {"--preset", "--rounds", "--size", "--open", "--core-size", "--cycles", "--max-processes", "--max-length",
          "--min-distance", "--pspace-size", "--challenges-per-hour"}},
        {"player", 2, "DB NAME", {}},
        {"submit", 3, "DB HILL WARRIOR", {"--player", "--wait", "--threads"}},
        {"run", 1, "DB", {"--once", "--threads", "--slurm", "--shards"}},
        {"standings", 2, "DB HILL", {"--json"}},
        {"history", 2, "DB HILL", {"--json"}},
        {"backup", 2, "DB FILE", {}},
        {"serve", 1, "DB", {"--listen", "--workers", "--queue-limit"}},
    };
    return rules;
}

}  // namespace

// The parser looks up matched options in this list by row number, so it has to come from the same
// table that the values are parsed with.
std::vector<option_doc> redtrace_hill_option_docs()
{
    return option_docs<command>(TABLE);
}

// The checks run from general to particular: syntax, then --help and --version, then the action,
// its options, its operands and last the rules between values. The first failure ends the parse,
// and `record` may by then be partly filled.
command_start parse_hill_command(int argc, char** argv, hill_command& record)
{
    const std::vector<option_doc> docs = redtrace_hill_option_docs();
    const auto usage_error = [&](std::string_view message) {
        return command_start{command_start::next_step::exit, entry_usage_error(REDTRACE_HILL_TEXT, docs, message)};
    };
    // The library may return 0 when it cannot tell the number of cores; one thread is used then.
    // This has to come before parsing, or it would overwrite a value given with --threads.
    const unsigned hardware = std::thread::hardware_concurrency();
    record.threads = hardware == 0 ? 1 : hardware;
    record.parameters.rounds = HILL_DEFAULT_ROUNDS;
    std::vector<matched_option> matched;
    // The first pass notes which rows were given, the second stores their values. Both are needed,
    // since a value in the record does not show whether it was typed or is the default. The second
    // pass is skipped when the first has found an error.
    const option_operands found = match_options(argc, argv, docs, matched);
    const option_operands operands = found.error.empty() ? parse_options<command>(argc, argv, TABLE, record) : found;
    if (!operands.error.empty()) {
        return usage_error(operands.error);
    }
    // Comes before the action is looked at, so --help works with no action at all. It is also why
    // the action rules need not list --help and --version.
    if (const command_start first = entry_first_outcome(REDTRACE_HILL_TEXT, docs, "", record.help, record.version);
        !first.run()) {
        return first;
    }
    if (operands.words.empty()) {
        return usage_error("an action is needed: create, player, submit, run, serve, standings, history or backup");
    }
    record.action = operands.words.front();
    const auto& rules = action_rules();
    const auto rule =
        std::find_if(rules.begin(), rules.end(), [&](const action_rule& r) { return r.name == record.action; });
    if (rule == rules.end()) {
        return usage_error("unknown action '" + record.action +
                           "': the actions are create, player, submit, run, serve, standings, history and backup");
    }
    // Goes by the options actually typed, so "standings DB HILL --rounds 100" is refused even if
    // 100 is the default.
    for (const matched_option& option : matched) {
        const std::string_view name = docs[option.row].name;
        if (std::find(rule->options.begin(), rule->options.end(), name) == rule->options.end()) {
            return usage_error("option '" + std::string(name) + "' does not go with " + record.action);
        }
    }
    // Drops the action, leaving DB first. The step past the first word is valid because an empty
    // list has already been refused.
    record.words.assign(operands.words.begin() + 1, operands.words.end());
    // The count has to match exactly: "submit DB HILL w.red" leaves three words, as its rule asks,
    // and a fourth would be an error.
    if (record.words.size() != rule->operands) {
        return usage_error(record.action + " takes " + std::string(rule->operand_names));
    }
    for (const std::string& word : record.words) {
        if (word.empty()) {
            return usage_error(record.action + ": an operand is empty");
        }
    }
    // Compares the value, not whether the option was typed, so "--shards 1" passes without
    // --slurm. Actions other than run have already refused the option above.
    if (record.shards != 1 && !record.slurm) {
        return usage_error("--shards goes with --slurm");
    }
    if (record.action == "submit" && record.player.empty()) {
        return usage_error("submit needs --player NAME");
    }
    // Only create takes battle options, so only there are the parameters completed and checked, in
    // that order. A bad combination is reported as a usage error, before the caller goes on with
    // the action.
    if (record.action == "create") {
        finish_battle_parameters(record);
        if (status checked = check_battle_parameters(record.parameters, false); !checked.ok()) {
            return usage_error(checked.message);
        }
    }
    return {};
}

}  // namespace redtrace
