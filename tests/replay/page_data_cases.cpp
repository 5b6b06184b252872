// Cases for the viewer's script, checked under node by viewer_data_check.js:
//   page_data_cases texts   the page's data, then "WORD A B TEXT" for every 16-bit word with
//                           a few operand values, TEXT the listing's load-file text, per core size
//   page_data_cases steps   the page's data of a made-up round whose counts jump, whose writes
//                           wrap around the core and repeat cells, then its steps as JSON Lines
//                           and its final core, the way trace-replay --json and --core give them
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/instruction.h"
#include "common/names.h"
#include "listing/listing.h"
#include "replay/page_data.h"
#include "replay/round_steps.h"
#include "replay/step_text.h"

namespace {

using namespace redtrace;

round_recording empty_round(std::uint32_t core_size)
{
    round_recording r;
    r.core_size = core_size;
    r.initial_core.assign(core_size, instruction{0, 0, 0});
    return r;
}

void print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void texts()
{
    for (const std::uint32_t n : {8000u, 7u, 55440u}) {
        const replay_labels labels;
        print("data " + format_page_data(empty_round(n), labels, 0) + "\n");
        // The top two bits of the word pick one of four operand pairs: each opcode, modifier and
        // pair of modes is met with every pair, and the flag bits with each.
        const std::uint32_t pairs[4][2] = {{0, 0}, {1, n - 1}, {n / 2, n / 2 + 1}, {n - 2, 3 % n}};
        std::string out;
        for (std::uint32_t word = 0; word <= 0xffff; ++word) {
            const std::uint32_t* values = pairs[word >> 14];
            const instruction cell{static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(values[0]),
                                   static_cast<std::uint16_t>(values[1])};
            out += std::to_string(word) + " " + std::to_string(values[0]) + " " + std::to_string(values[1]) + " ";
            append_load_file_instruction(out, cell, n);
            out += '\n';
        }
        print(out);
    }
}

void steps()
{
    constexpr std::uint32_t n = 11;
    round_recording r = empty_round(n);
    r.round = 2;
    r.position_b = 6;
    r.length[0] = 2;
    r.length[1] = 1;
    r.start_pc[0] = 1;
    r.start_pc[1] = 6;
    r.first = 1;
    const instruction spl{make_word(OP_SPL, MOD_B, 0, 0), 0, 0};
    const instruction mov{make_word(OP_MOV, MOD_I, 0, 0), 0, 1};
    const instruction bomb{make_word(OP_DAT, MOD_F, 1, 1), 4, 10};
    r.initial_core[0] = bomb;
    r.initial_core[1] = mov;
    r.initial_core[6] = spl;
    struct turn {
        std::uint32_t address, processes;
        std::vector<cell_write> writes;
    };
    // b moves first; counts rise by one, stay, jump both ways; writes wrap past the last cell.
    const std::vector<turn> turns = {
        {6, 2, {}},
        {1, 1, {{2, mov}}},
        {6, 9, {}},
        {2, 1, {{3, mov}, {3, mov}, {0, instruction{make_word(OP_ADD, MOD_AB, 2, 5), 10, 1}}}},
        {7, 3, {{5, bomb}}},
        {3, 1, {{4, mov}}},
        {10, 2, {{1, bomb}, {10, spl}}},
        {4, 0, {}},
    };
    for (std::size_t k = 0; k < turns.size(); ++k) {
        round_step step{};
        step.cycle = static_cast<std::uint32_t>(k / 2);
        step.side = static_cast<std::uint8_t>(k % 2 == 0 ? r.first : 1 - r.first);
        step.address = turns[k].address;
        step.fetched = r.initial_core[turns[k].address];
        step.processes = turns[k].processes;
        step.first_write = static_cast<std::uint32_t>(r.writes.size());
        step.write_count = static_cast<std::uint8_t>(turns[k].writes.size());
        r.writes.insert(r.writes.end(), turns[k].writes.begin(), turns[k].writes.end());
        r.steps.push_back(step);
    }
    r.cycles = 4;
    r.winner = 1;
    r.executed[0] = 4;
    r.executed[1] = 4;
    replay_labels labels;
    labels.warriors[0] = {3, "A \"quoted\" </script> name", "", "a.red", {}};
    labels.warriors[1] = {5, "B", "someone", "b.red", {}};
    print("data " + format_page_data(r, labels, 1) + "\n");
    print(format_step_json(r, labels));
    print("core\n" + format_core(core_after_cycles(r, r.cycles), n));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc == 2 ? argv[1] : "";
    if (mode == "texts") {
        texts();
    } else if (mode == "steps") {
        steps();
    } else {
        std::fputs("usage: page_data_cases texts|steps\n", stderr);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
