// The viewer page's round data: the encoder of the steps and the JSON object around them.
#include "replay/page_data.h"

#include <unordered_map>
#include <vector>

#include "common/json_writer.h"
#include "common/names.h"

namespace redtrace {

namespace {

// Distinct cell contents, each with its text and kind, referred to by index.
struct instruction_table {
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    std::vector<instruction> cells;

    // The cell's index; `added` tells whether this call gave it one.
    std::uint32_t of(instruction cell, bool* added = nullptr)
    {
        const std::uint64_t key = (std::uint64_t{cell.word} << 32) | (std::uint64_t{cell.a_value} << 16) | cell.b_value;
        auto [it, is_new] = index.emplace(key, static_cast<std::uint32_t>(cells.size()));
        if (is_new) {
            cells.push_back(cell);
        }
        if (added != nullptr) {
            *added = is_new;
        }
        return it->second;
    }
};

void put_varint(std::vector<unsigned char>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<unsigned char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<unsigned char>(value));
}

void put_base64(std::string& out, const std::vector<unsigned char>& bytes)
{
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += DIGITS[(v >> 18) & 63];
        out += DIGITS[(v >> 12) & 63];
        out += DIGITS[(v >> 6) & 63];
        out += DIGITS[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        out += DIGITS[(v >> 18) & 63];
        out += DIGITS[(v >> 12) & 63];
        out += two ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
}

// The steps as bytes: per step a head byte (writes in bits 0-1; processes in bits 2-3: 0 as
// before, 1 one more, 2 one fewer, 3 given next; bit 4 an STP), the distance from the warrior's
// previous address, the processes when given, the STP's P-space location and value, then per write its distance from
// the address and its index in the instruction table; an index one past the table's end adds the cell that follows
// (word, A value, B value) to the table, so that each distinct cell is written once.
std::vector<unsigned char> encode_steps(const round_recording& r, const std::uint32_t (&start)[2],
                                        instruction_table& table)
{
    std::vector<unsigned char> out;
    out.reserve(r.steps.size() * 6);
    std::uint32_t previous_pc[2] = {start[0], start[1]};
    std::uint32_t previous_processes[2] = {1, 1};
    const std::uint32_t n = r.core_size;
    for (const round_step& step : r.steps) {
        const std::uint32_t before = previous_processes[step.side];
        unsigned flag = 3;
        if (step.processes == before) {
            flag = 0;
        } else if (step.processes == before + 1) {
            flag = 1;
        } else if (step.processes + 1 == before) {
            flag = 2;
        }
        const bool stored = step.pspace == REPLAY_PSPACE_STORED;
        out.push_back(static_cast<unsigned char>(step.write_count | (flag << 2) | (stored ? 16 : 0)));
        put_varint(out, (step.address + n - previous_pc[step.side]) % n);
        if (flag == 3) {
            put_varint(out, step.processes);
        }
        if (stored) {
            put_varint(out, step.pspace_index);
            put_varint(out, step.pspace_value);
        }
        for (std::uint32_t k = 0; k < step.write_count; ++k) {
            const cell_write& w = r.writes[step.first_write + k];
            put_varint(out, (w.address + n - step.address) % n);
            bool added = false;
            put_varint(out, table.of(w.cell, &added));
            if (added) {
                put_varint(out, w.cell.word);
                put_varint(out, w.cell.a_value);
                put_varint(out, w.cell.b_value);
            }
        }
        previous_pc[step.side] = step.address;
        previous_processes[step.side] = step.processes;
    }
    return out;
}

template <class T>
void put_integers(std::string& json, const std::vector<T>& values)
{
    json += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            json += ',';
        }
        json_put_integer(json, values[i]);
    }
    json += ']';
}

}  // namespace

std::string format_page_data(const round_recording& r, const replay_labels& labels, std::uint32_t open_cycle)
{
    instruction_table table;
    const std::uint32_t n = r.core_size;
    std::string json = "{";
    // Every member but the first is preceded by a comma; keys are the format's fixed names.
    auto key = [&json](const char* name) {
        if (json.size() > 1 && json.back() != '{' && json.back() != '[') {
            json += ',';
        }
        json += '"';
        json += name;
        json += "\":";
    };
    key("core_size");
    json_put_integer(json, n);
    key("cycles");
    json_put_integer(json, r.cycles);
    key("round");
    json_put_integer(json, r.round);
    key("first");
    json_put_integer(json, r.first);
    key("winner");
    if (r.winner == REPLAY_TIE) {
        json += "null";
    } else {
        json_put_integer(json, r.winner);
    }
    key("executed");
    json += '[';
    json_put_integer(json, r.executed[0]);
    json += ',';
    json_put_integer(json, r.executed[1]);
    json += ']';
    key("open_cycle");
    json_put_integer(json, open_cycle);
    key("warriors");
    json += '[';
    for (int k = 0; k < 2; ++k) {
        const replay_warrior& w = labels.warriors[k];
        json += k == 0 ? "{" : ",{";
        key("index");
        json_put_integer(json, w.index);
        key("name");
        json_put_string(json, w.name);
        key("author");
        json_put_string(json, w.author);
        key("file");
        json_put_string(json, w.file);
        key("start");
        json_put_integer(json, r.start_pc[k]);
        // The source line of each instruction, when the warrior came from source.
        key("source");
        if (w.source.size() != r.length[k]) {
            json += "null";
        } else {
            json += '[';
            for (std::size_t i = 0; i < w.source.size(); ++i) {
                json += i == 0 ? "[" : ",[";
                json_put_integer(json, w.source[i].number);
                json += ',';
                json_put_string(json, w.source[i].text);
                json += ']';
            }
            json += ']';
        }
        key("queue_after");
        put_integers(json, r.queue_after[k]);
        json += '}';
    }
    json += ']';
    key("pspace");
    json += '{';
    key("shared");
    json += r.pspace_shared ? "true" : "false";
    key("before");
    json += '[';
    put_integers(json, r.pspace_before[0]);
    json += ',';
    put_integers(json, r.pspace_before[1]);
    json += "]}";
    // The initial core: each warrior's cells with their owner; the rest of the core starts empty.
    key("core");
    json += '[';
    for (int k = 0; k < 2; ++k) {
        for (std::uint32_t i = 0; i < r.length[k]; ++i) {
            const std::uint32_t address = (i + (k == 0 ? 0 : r.position_b)) % n;
            json += json.back() == '[' ? "[" : ",[";
            json_put_integer(json, address);
            json += ',';
            json_put_integer(json, table.of(r.initial_core[address]));
            json += ',';
            json_put_integer(json, k);
            json += ']';
        }
    }
    json += ']';
    const std::size_t initial_entries = table.cells.size();
    const std::vector<unsigned char> steps = encode_steps(r, r.start_pc, table);
    key("step_count");
    json_put_integer(json, r.steps.size());
    key("steps");
    json += '"';
    put_base64(json, steps);
    json += '"';
    // The cells the initial core holds; the steps add the others.
    key("table");
    json += '[';
    for (std::size_t k = 0; k < initial_entries; ++k) {
        const instruction cell = table.cells[k];
        json += k == 0 ? "[" : ",[";
        json_put_integer(json, cell.word);
        json += ',';
        json_put_integer(json, cell.a_value);
        json += ',';
        json_put_integer(json, cell.b_value);
        json += ']';
    }
    json += ']';
    // The instruction set's names and the word's layout, for the page's text of a cell.
    key("opcodes");
    json += '[';
    for (std::size_t k = 0; k < opcode_names.size(); ++k) {
        json += k == 0 ? "" : ",";
        json_put_string(json, opcode_names[k]);
    }
    json += ']';
    key("modifiers");
    json += '[';
    for (std::size_t k = 0; k < modifier_names.size(); ++k) {
        json += k == 0 ? "" : ",";
        json_put_string(json, modifier_names[k]);
    }
    json += ']';
    key("modes");
    json_put_string(json, MODE_CHARACTERS);
    key("word");
    json += '{';
    key("a_mode");
    json_put_integer(json, WORD_A_MODE_SHIFT);
    key("b_mode");
    json_put_integer(json, WORD_B_MODE_SHIFT);
    key("modifier");
    json_put_integer(json, WORD_MODIFIER_SHIFT);
    key("opcode");
    json_put_integer(json, WORD_OPCODE_SHIFT);
    key("dat");
    json_put_integer(json, unsigned{OP_DAT});
    json += "}}";
    return json;
}

}  // namespace redtrace
