// The step log, the JSON Lines and the core listing of a recorded round.
#include "replay/step_text.h"

#include "common/json_writer.h"
#include "common/terminal_text.h"
#include "listing/listing.h"

namespace redtrace {

namespace {

// Turns a recorded round into text for people, for programs and as a core listing. The step log
// and the JSON Lines both walk the steps in play order, follow each step's index range into the
// shared list of writes, and close with optional P-space contents and the outcome. A step or
// winner holds only side 0 or 1, which picks the label that carries the run's own warrior index
// and name. Nothing here changes the recording, and every result is a newly built string.
bool empty_cell(instruction cell)
{
    // All three fields must be zero: a cell with a zero word but a b_value of 5 is not empty and
    // stays in the listing.
    return cell.word == 0 && cell.a_value == 0 && cell.b_value == 0;
}

// Builds the last line of the step log. The tie is ruled out first because REPLAY_TIE is -1 and
// must not index the labels.
std::string outcome_line(const round_recording& r, const replay_labels& labels)
{
    std::string line = "round " + std::to_string(r.round) + ": ";
    if (r.winner == REPLAY_TIE) {
        line += "tie after " + std::to_string(r.cycles) + " cycles";
    } else {
        const replay_warrior& w = labels.warriors[r.winner];
        // Appended piece by piece: GCC 12 warns falsely about a literal joined to a string.
        line += '[';
        line += std::to_string(w.index);
        line += "] ";
        line += printable(w.name);
        line += " wins in cycle ";
        // r.cycles counts the cycles begun while cycles are numbered from 0, so a round with 80
        // cycles begun was won in cycle 79. The tie line prints the count itself.
        line += std::to_string(r.cycles - 1);
    }
    line += "; executed " + std::to_string(r.executed[0]) + " and " + std::to_string(r.executed[1]) + "\n";
    return line;
}

}  // namespace

// Wraps the appending formatter for callers that need a cell's text as a string of its own, as the
// JSON writer does; the step log appends straight to its output instead.
std::string instruction_text(instruction cell, std::uint32_t core_size)
{
    std::string text;
    append_load_file_instruction(text, cell, core_size);
    return text;
}

std::string format_step_log(const round_recording& r, const replay_labels& labels, bool pspace)
{
    // Made printable once here, as the loop below may run for two steps in each cycle.
    const std::string names[2] = {printable(labels.warriors[0].name), printable(labels.warriors[1].name)};
    std::string out;
    for (const round_step& step : r.steps) {
        out += "cycle " + std::to_string(step.cycle) + "  [" + std::to_string(labels.warriors[step.side].index) + "] " +
               names[step.side] + "  @" + std::to_string(step.address) + "  ";
        append_load_file_instruction(out, step.fetched, r.core_size);
        for (std::uint32_t k = 0; k < step.write_count; ++k) {
            // A step's writes lie side by side in r.writes: with first_write 7 and write_count 2
            // they are entries 7 and 8.
            const cell_write& w = r.writes[step.first_write + k];
            // The first write brings the word "wrote" and later ones a comma. A step that changed
            // no cell has write_count 0 and shows neither, even if it wrote a value equal to the
            // old one.
            out += k == 0 ? "  wrote @" : ", @";
            out += std::to_string(w.address) + " ";
            append_load_file_instruction(out, w.cell, r.core_size);
        }
        // A step with REPLAY_PSPACE_NONE matches neither branch and adds no P-space text.
        if (step.pspace == REPLAY_PSPACE_STORED) {
            out += "  stored " + std::to_string(step.pspace_value) + " at P-space " + std::to_string(step.pspace_index);
        } else if (step.pspace == REPLAY_PSPACE_LOADED) {
            out +=
                "  loaded " + std::to_string(step.pspace_value) + " from P-space " + std::to_string(step.pspace_index);
        }
        out += "  processes " + std::to_string(step.processes) + "\n";
    }
    if (pspace) {
        out += format_pspace_text(r, labels);
    }
    out += outcome_line(r, labels);
    return out;
}

std::string format_pspace_text(const round_recording& r, const replay_labels& labels)
{
    std::string out;
    // Each entry points at a pair of vectors in the recording, so moments[m][k] is warrior k's
    // P-space before (m = 0) or after (m = 1) the round, without a copy.
    const std::vector<std::uint16_t>* moments[2] = {r.pspace_before, r.pspace_after};
    for (int m = 0; m < 2; ++m) {
        for (int k = 0; k < 2; ++k) {
            const replay_warrior& w = labels.warriors[k];
            out += "P-space of [" + std::to_string(w.index) + "] " + printable(w.name);
            // Both lists are printed even when the P-space is shared, because location 0 still
            // differs between the warriors. The note goes on the second warrior only and names the
            // first.
            if (r.pspace_shared && k == 1) {
                out += " (shared with [" + std::to_string(labels.warriors[0].index) + "] by PIN, location 0 aside)";
            }
            out += m == 0 ? " before the round:" : " after the round:";
            for (std::uint16_t value : moments[m][k]) {
                out += ' ';
                out += std::to_string(value);
            }
            out += '\n';
        }
    }
    return out;
}

// Nests two loops, moment outside and warrior inside, so the array position tells a from b. If a
// holds 1 5 and b holds 0 5 before the round, the first part reads "before":[[1,5],[0,5]].
std::string format_pspace_json(const round_recording& r)
{
    std::string out = "{\"pspace\":{";
    const std::vector<std::uint16_t>* moments[2] = {r.pspace_before, r.pspace_after};
    for (int m = 0; m < 2; ++m) {
        out += m == 0 ? "\"before\":[" : ",\"after\":[";
        for (int k = 0; k < 2; ++k) {
            out += k == 0 ? "[" : ",[";
            for (std::size_t i = 0; i < moments[m][k].size(); ++i) {
                // The comma goes before each value but the first, since JSON allows no trailing
                // comma; an empty vector gives [].
                if (i != 0) {
                    out += ',';
                }
                json_put_integer(out, moments[m][k][i]);
            }
            out += ']';
        }
        out += ']';
    }
    out += "}}\n";
    return out;
}

// Each step becomes a complete object on its own line, so the output can be read line by line. The
// closing object is marked by its "end" key.
std::string format_step_json(const round_recording& r, const replay_labels& labels, bool pspace)
{
    std::string out;
    for (const round_step& step : r.steps) {
        out += "{\"cycle\":";
        json_put_integer(out, step.cycle);
        out += ",\"warrior\":";
        // This is the run's warrior index, not the side number 0 or 1.
        json_put_integer(out, labels.warriors[step.side].index);
        out += ",\"address\":";
        json_put_integer(out, step.address);
        out += ",\"instruction\":";
        json_put_string(out, instruction_text(step.fetched, r.core_size));
        out += ",\"processes\":";
        json_put_integer(out, step.processes);
        out += ",\"writes\":[";
        for (std::uint32_t k = 0; k < step.write_count; ++k) {
            const cell_write& w = r.writes[step.first_write + k];
            out += k == 0 ? "{\"address\":" : ",{\"address\":";
            json_put_integer(out, w.address);
            out += ",\"instruction\":";
            json_put_string(out, instruction_text(w.cell, r.core_size));
            out += '}';
        }
        out += ']';
        // The key is left out when the step touched no P-space. Load and store look alike here;
        // the instruction text tells them apart.
        if (step.pspace != REPLAY_PSPACE_NONE) {
            out += ",\"pspace\":{\"index\":";
            json_put_integer(out, step.pspace_index);
            out += ",\"value\":";
            json_put_integer(out, step.pspace_value);
            out += '}';
        }
        out += "}\n";
    }
    if (pspace) {
        out += format_pspace_json(r);
    }
    out += "{\"end\":true,\"winner\":";
    // A tie becomes null, which cannot be confused with a warrior index such as 0.
    if (r.winner == REPLAY_TIE) {
        out += "null";
    } else {
        json_put_integer(out, labels.warriors[r.winner].index);
    }
    out += ",\"cycles\":";
    // The count of cycles begun, also for a win, where the step log prints the number of the last
    // cycle, one less.
    json_put_integer(out, r.cycles);
    out += ",\"executed\":[";
    json_put_integer(out, r.executed[0]);
    out += ',';
    json_put_integer(out, r.executed[1]);
    out += "]}\n";
    return out;
}

// The address is the cell's position in the vector, and skipped cells leave gaps in the numbering.
// core_size only goes to the instruction formatter; the loop's bound is the vector's own size.
std::string format_core(const std::vector<instruction>& core, std::uint32_t core_size)
{
    std::string out;
    for (std::size_t address = 0; address < core.size(); ++address) {
        if (!empty_cell(core[address])) {
            out += std::to_string(address) + " ";
            append_load_file_instruction(out, core[address], core_size);
            out += '\n';
        }
    }
    return out;
}

}  // namespace redtrace
