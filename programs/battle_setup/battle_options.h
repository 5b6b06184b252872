// The options of a battle's setup shared by trace-battle and trace-replay: parameters, preset, warriors.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/battle_parameters.h"
#include "programs/battle_setup/hill_presets.h"
#include "programs/support/option_table.h"

namespace redtrace {

// What a command line says about the battle: a command's record derives from it, so that the
// rows of battle_option_rows can fill it.
struct battle_setup {
    battle_parameters parameters;
    const hill_preset* preset = nullptr;  // --preset, applied once the whole line is read
    given_parameters given;
    bool pspace_given = false;                  // else the P-space size follows the core size
    bool rounds_given = false;                  // else --positions all plays one round per position
    std::vector<std::string> warrior_files;     // challengers first, then the operands
    std::vector<std::string> challenger_files;  // --challenger, in order
    bool load_file = false;                     // warriors are load files, not Redcode source
};

// The setters behind the rows, on the shared part of any record.
std::string battle_set_preset(battle_setup& setup, const option_value& value);
std::string battle_add_challenger(battle_setup& setup, const option_value& value);
std::string battle_set_pspace_size(battle_setup& setup, const option_value& value);
std::string battle_set_position(battle_setup& setup, const option_value& value);
std::string battle_set_positions(battle_setup& setup, const option_value& value);

// After the whole line is read: the preset for the parameters not given, then the min distance,
// P-space size and, under --positions all, the rounds that follow the others (no check).
void finish_battle_parameters(battle_setup& setup);

// After the whole line is read: the preset for the parameters not given, the min distance and
// P-space size that follow the others, the warrior files (challengers first, then `operands`)
// and check_battle_parameters (traced when `traced`). Returns the usage error, or "".
std::string finish_battle_setup(battle_setup& setup, std::span<const char* const> operands, bool traced);

// --cycles' help line: the default, and the most a traced run plays.
std::string battle_cycles_help();

// The rows of the shared options for a command whose Record derives from battle_setup; each
// command lists them in its own table, in the order its --help shows.
template <class Record>
struct battle_option_rows {
    template <std::int64_t redcode_parameters::*field, bool given_parameters::*given>
    static std::string store_parameter(Record& record, const option_value& value)
    {
        record.parameters.*field = value.number;
        record.given.*given = true;
        return {};
    }
    static std::string set_preset(Record& r, const option_value& v) { return battle_set_preset(r, v); }
    static std::string add_challenger(Record& r, const option_value& v) { return battle_add_challenger(r, v); }
    static std::string set_pspace_size(Record& r, const option_value& v) { return battle_set_pspace_size(r, v); }
    static std::string set_position(Record& r, const option_value& v) { return battle_set_position(r, v); }
    static std::string set_positions(Record& r, const option_value& v) { return battle_set_positions(r, v); }
    static std::string set_rounds(Record& r, const option_value& v)
    {
        r.parameters.rounds = v.number;
        r.rounds_given = true;
        return {};
    }
    static std::string set_seed(Record& r, const option_value& v)
    {
        r.parameters.seed = static_cast<std::uint64_t>(v.number);
        return {};
    }
    static std::string set_load_file(Record& r, const option_value&)
    {
        r.load_file = true;
        return {};
    }

    static constexpr option_row<Record> preset = {
        {"--preset", 0, value_kind::text, "NAME", 0, 0, "", 0, hill_preset_option_help}, set_preset};
    static constexpr option_row<Record> challenger = {
        {"--challenger", 0, value_kind::text, "FILE", 0, 0, "play only FILE (repeatable) against each WARRIOR"},
        add_challenger};
    static constexpr option_row<Record> rounds = {
        {"--rounds", 0, value_kind::number, "N", 1, LARGEST_ROUNDS, "rounds per pairing ({default})", DEFAULT_ROUNDS},
        set_rounds};
    static constexpr option_row<Record> core_size = {
        {"--core-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
         "cells in the core, {low} .. {high} ({default})", DEFAULT_CORE_SIZE},
        store_parameter<&redcode_parameters::core_size, &given_parameters::core_size>};
    static constexpr option_row<Record> cycles = {
        {"--cycles", 0, value_kind::number, "N", 1, LARGEST_CYCLES, "", DEFAULT_CYCLES, battle_cycles_help},
        store_parameter<&redcode_parameters::cycles, &given_parameters::cycles>};
    // For a command that writes no traces, which the limit on traced cycles does not concern.
    static constexpr option_row<Record> cycles_untraced = {
        {"--cycles", 0, value_kind::number, "N", 1, LARGEST_CYCLES, "turns of each warrior before a tie ({default})",
         DEFAULT_CYCLES},
        store_parameter<&redcode_parameters::cycles, &given_parameters::cycles>};
    static constexpr option_row<Record> max_processes = {
        {"--max-processes", 0, value_kind::number, "N", 1, LARGEST_PLAYED_PROCESSES,
         "processes per warrior ({default})", DEFAULT_MAX_PROCESSES},
        store_parameter<&redcode_parameters::max_processes, &given_parameters::max_processes>};
    static constexpr option_row<Record> max_length = {
        {"--max-length", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE, "instructions per warrior ({default})",
         DEFAULT_MAX_LENGTH},
        store_parameter<&redcode_parameters::max_length, &given_parameters::max_length>};
    static constexpr option_row<Record> min_distance = {
        {"--min-distance", 0, value_kind::number, "N", 0, LARGEST_CORE_SIZE,
         "least distance between the warriors' first cells (the max length)"},
        store_parameter<&redcode_parameters::min_distance, &given_parameters::min_distance>};
    static constexpr option_row<Record> pspace_size = {
        {"--pspace-size", 0, value_kind::number, "N", 1, LARGEST_CORE_SIZE,
         "P-space values per warrior (core size / 16 when 16 divides it)"},
        set_pspace_size};
    static constexpr option_row<Record> seed = {
        {"--seed", 0, value_kind::number, "N", 0, INT64_MAX, "seed of the placements ({default})",
         static_cast<std::int64_t>(BATTLE_DEFAULT_SEED)},
        set_seed};
    static constexpr option_row<Record> position = {{"--position", 0, value_kind::number, "D", 0, LARGEST_CORE_SIZE,
                                                     "place the second warrior at D in every round"},
                                                    set_position};
    static constexpr option_row<Record> positions = {
        {"--positions", 0, value_kind::text, "RULE", 0, 0,
         "all: one round at each legal position; spread: the rounds'\npositions spread evenly over them (random)"},
        set_positions};
    static constexpr option_row<Record> load_file = {
        {"--load-file", 0, value_kind::none, "", 0, 0, "the warriors are load files, read by the loader"},
        set_load_file};
};

}  // namespace redtrace
