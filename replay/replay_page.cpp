// The viewer page: the round's data as compact JSON inside a page whose script replays it.
#include "replay/replay_page.h"

#include <unordered_map>
#include <vector>

#include "common/html_text.h"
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
// before, 1 one more, 2 one fewer, 3 given next), the distance from the warrior's previous
// address, the processes when given, then per write its distance from the address and its
// index in the instruction table; an index one past the table's end adds the cell that follows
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
        out.push_back(static_cast<unsigned char>(step.write_count | (flag << 2)));
        put_varint(out, (step.address + n - previous_pc[step.side]) % n);
        if (flag == 3) {
            put_varint(out, step.processes);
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

// JSON inside <script>: no '<', '>' or '&' can end the element or open a comment.
void put_script_safe(std::string& out, const std::string& json)
{
    for (char c : json) {
        switch (c) {
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out += c;
        }
    }
}

std::string round_data(const round_recording& r, const replay_labels& labels, std::uint32_t open_cycle)
{
    instruction_table table;
    const std::uint32_t n = r.core_size;
    const std::uint32_t (&start)[2] = r.start_pc;
    std::string json = "{\"core_size\":";
    json_put_integer(json, n);
    json += ",\"cycles\":";
    json_put_integer(json, r.cycles);
    json += ",\"round\":";
    json_put_integer(json, r.round);
    json += ",\"first\":";
    json_put_integer(json, r.first);
    json += ",\"winner\":";
    json += r.winner == REPLAY_TIE ? "null" : std::to_string(r.winner);
    json += ",\"executed\":[";
    json_put_integer(json, r.executed[0]);
    json += ',';
    json_put_integer(json, r.executed[1]);
    json += "],\"open_cycle\":";
    json_put_integer(json, open_cycle);
    json += ",\"warriors\":[";
    for (int k = 0; k < 2; ++k) {
        const replay_warrior& w = labels.warriors[k];
        json += k == 0 ? "{\"index\":" : ",{\"index\":";
        json_put_integer(json, w.index);
        json += ",\"name\":";
        json_put_string(json, w.name);
        json += ",\"author\":";
        json_put_string(json, w.author);
        json += ",\"file\":";
        json_put_string(json, w.file);
        json += ",\"start\":";
        json_put_integer(json, start[k]);
        json += '}';
    }
    // The initial core: each warrior's cells with their owner; the rest of the core starts empty.
    json += "],\"core\":[";
    bool any = false;
    auto put_cell = [&](std::uint32_t address, int owner) {
        json += any ? ",[" : "[";
        any = true;
        json_put_integer(json, address);
        json += ',';
        json_put_integer(json, table.of(r.initial_core[address]));
        json += ',';
        json_put_integer(json, owner);
        json += ']';
    };
    for (int k = 0; k < 2; ++k) {
        for (std::uint32_t i = 0; i < r.length[k]; ++i) {
            put_cell((i + (k == 0 ? 0 : r.position_b)) % n, k);
        }
    }
    const std::size_t initial_entries = table.cells.size();
    const std::vector<unsigned char> steps = encode_steps(r, start, table);
    json += "],\"step_count\":";
    json_put_integer(json, r.steps.size());
    json += ",\"steps\":\"";
    put_base64(json, steps);
    json += "\",\"table\":[";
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
    // The instruction set's names and the word's layout, for the page's text of a cell.
    json += "],\"opcodes\":[";
    for (std::size_t k = 0; k < opcode_names.size(); ++k) {
        json += k == 0 ? "" : ",";
        json_put_string(json, opcode_names[k]);
    }
    json += "],\"modifiers\":[";
    for (std::size_t k = 0; k < modifier_names.size(); ++k) {
        json += k == 0 ? "" : ",";
        json_put_string(json, modifier_names[k]);
    }
    json += "],\"modes\":";
    json_put_string(json, MODE_CHARACTERS);
    json += ",\"word\":{\"a_mode\":" + std::to_string(WORD_A_MODE_SHIFT) + ",\"b_mode\":" +
            std::to_string(WORD_B_MODE_SHIFT) + ",\"modifier\":" + std::to_string(WORD_MODIFIER_SHIFT) +
            ",\"opcode\":" + std::to_string(WORD_OPCODE_SHIFT) + ",\"dat\":" + std::to_string(unsigned{OP_DAT}) +
            "}}";
    return json;
}

std::string outcome_text(const round_recording& r, const replay_labels& labels)
{
    if (r.winner == REPLAY_TIE) {
        return "tie after " + std::to_string(r.cycles) + " cycles";
    }
    return labels.warriors[r.winner].name + " wins in cycle " + std::to_string(r.cycles - 1);
}

constexpr char STYLE[] = R"(
body{background:#111;color:#ddd;font:14px system-ui,sans-serif;margin:12px}
h1{font-size:18px;margin:0 0 4px}
.w0{color:#5ab0ff}.w1{color:#ff7a66}
#controls{display:flex;gap:6px;align-items:center;margin:8px 0;flex-wrap:wrap}
#slider{flex:1;min-width:300px}
button{background:#333;color:#ddd;border:1px solid #555;border-radius:3px;padding:2px 8px;cursor:pointer}
#core{image-rendering:pixelated;border:1px solid #333;display:block}
#tip{min-height:1.4em;font-family:monospace;margin:4px 0}
#chart{width:100%;max-width:1000px;height:120px;background:#181818;border:1px solid #333;display:block}
.procs{fill:none;stroke-width:1.5}
.procs.w0{stroke:#5ab0ff}.procs.w1{stroke:#ff7a66}
#marker{stroke:#fff;stroke-width:1}
.who{font-size:12px;color:#999}
)";

constexpr char SCRIPT[] = R"JS(
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("round-data").textContent);
  const N = data.core_size, cycles = data.cycles, first = data.first, S = data.step_count;
  const table = data.table;  // [word, A value, B value]; the steps add the cells they write first
  const W = data.word;
  const texts = [];
  function signed(v) { return v > Math.floor(N / 2) ? v - N : v; }
  // A cell's load-file text, as trace-replay --core writes it.
  function textOf(k) {
    if (texts[k] === undefined) {
      const [word, a, b] = table[k];
      const opcode = data.opcodes[(word >> W.opcode) & 31], modifier = data.modifiers[(word >> W.modifier) & 7];
      texts[k] = (opcode === undefined ? "???" : opcode) + "." + (modifier === undefined ? "?" : modifier) + " " +
                 data.modes[(word >> W.a_mode) & 7] + signed(a) + ", " + data.modes[(word >> W.b_mode) & 7] + signed(b);
    }
    return texts[k];
  }
  // 0 for DAT.F $0, $0, 1 for another DAT, 2 for executable code.
  function kindOf(k) {
    const [word, a, b] = table[k];
    if (word === 0 && a === 0 && b === 0) return 0;
    return ((word >> W.opcode) & 31) === W.dat ? 1 : 2;
  }
  const KEY = 1000;  // cycles between keyframes
  const NONE = 2;    // owner of a cell no warrior placed or wrote

  // The steps, decoded once into flat arrays.
  const raw = atob(data.steps);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  let at = 0;
  function varint() {
    let v = 0, scale = 1, b;
    do { b = bytes[at++]; v += (b & 127) * scale; scale *= 128; } while (b & 128);
    return v;
  }
  const stepPc = new Uint32Array(S), stepProcs = new Uint32Array(S), stepWrites = new Uint32Array(S + 1);
  let writeAddress = new Uint32Array(Math.max(16, S)), writeCell = new Uint32Array(Math.max(16, S)), writes = 0;
  const lastPc = [data.warriors[0].start, data.warriors[1].start], lastProcs = [1, 1];
  function sideOf(s) { return (s & 1) === 0 ? first : 1 - first; }
  for (let s = 0; s < S; s++) {
    const side = sideOf(s), head = bytes[at++], count = head & 3, flag = (head >> 2) & 3;
    const pc = (lastPc[side] + varint()) % N;
    let procs = lastProcs[side];
    if (flag === 1) procs += 1; else if (flag === 2) procs -= 1; else if (flag === 3) procs = varint();
    stepPc[s] = pc; stepProcs[s] = procs; lastPc[side] = pc; lastProcs[side] = procs;
    stepWrites[s] = writes;
    for (let k = 0; k < count; k++) {
      if (writes === writeAddress.length) {
        const a = new Uint32Array(writes * 2), c = new Uint32Array(writes * 2);
        a.set(writeAddress); c.set(writeCell); writeAddress = a; writeCell = c;
      }
      writeAddress[writes] = (pc + varint()) % N;
      const index = varint();
      if (index === table.length) table.push([varint(), varint(), varint()]);
      writeCell[writes] = index;
      writes++;
    }
  }
  stepWrites[S] = writes;

  // The core as a state: cell contents, who last wrote each cell and in which cycle.
  function emptyIndex() {
    for (let k = 0; k < table.length; k++) if (kindOf(k) === 0) return k;
    table.push([0, 0, 0]);
    return table.length - 1;
  }
  const EMPTY = emptyIndex();
  const kinds = new Uint8Array(table.length);
  for (let k = 0; k < table.length; k++) kinds[k] = kindOf(k);
  function initialState() {
    const st = {cycle: 0, cell: new Int32Array(N).fill(EMPTY), owner: new Uint8Array(N).fill(NONE),
                when: new Int32Array(N).fill(-1)};
    for (const [address, index, owner] of data.core) { st.cell[address] = index; st.owner[address] = owner; }
    return st;
  }
  function copyState(st) {
    return {cycle: st.cycle, cell: st.cell.slice(), owner: st.owner.slice(), when: st.when.slice()};
  }
  // Applies the turns of the cycles st.cycle .. target - 1.
  function advance(st, target) {
    const end = Math.min(2 * target, S);
    for (let s = 2 * st.cycle; s < end; s++) {
      const side = sideOf(s), cycle = s >> 1;
      for (let w = stepWrites[s]; w < stepWrites[s + 1]; w++) {
        const a = writeAddress[w];
        st.cell[a] = writeCell[w]; st.owner[a] = side; st.when[a] = cycle;
      }
    }
    st.cycle = target;
  }
  const keyframes = [];
  {
    const st = initialState();
    keyframes.push(copyState(st));
    for (let c = KEY; c <= cycles; c += KEY) { advance(st, c); keyframes.push(copyState(st)); }
  }
  let state = copyState(keyframes[0]);
  function stateAt(c) {
    if (c < state.cycle || c - state.cycle > KEY) state = copyState(keyframes[Math.floor(c / KEY)]);
    advance(state, c);
    return state;
  }

  // The process chart: per warrior the largest count in each of at most 1000 stretches of cycles.
  const chart = document.getElementById("chart");
  const SVG = "http://www.w3.org/2000/svg";
  {
    const buckets = Math.max(1, Math.min(1000, cycles)), per = cycles / buckets;
    const high = [new Uint32Array(buckets).fill(1), new Uint32Array(buckets).fill(1)];
    let top = 1;
    for (let s = 0; s < S; s++) {
      const b = Math.min(buckets - 1, Math.floor((s >> 1) / per)), side = sideOf(s);
      if (stepProcs[s] > high[side][b]) high[side][b] = stepProcs[s];
      if (stepProcs[s] > top) top = stepProcs[s];
    }
    for (let side = 0; side < 2; side++) {
      const line = document.createElementNS(SVG, "polyline");
      const points = [];
      for (let b = 0; b < buckets; b++) {
        points.push((b * 1000 / buckets).toFixed(1) + "," + (115 - 110 * high[side][b] / top).toFixed(1));
      }
      line.setAttribute("points", points.join(" "));
      line.setAttribute("class", "procs w" + side);
      line.setAttribute("data-warrior", String(data.warriors[side].index));
      chart.appendChild(line);
    }
    document.getElementById("chart-top").textContent = "processes (largest " + top + ")";
  }
  const marker = document.getElementById("marker");

  // The grid.
  const canvas = document.getElementById("core");
  const columns = Math.max(1, Math.ceil(Math.sqrt(N * 1.25)));
  const rows = Math.ceil(N / columns);
  const size = Math.max(2, Math.min(12, Math.floor(960 / columns)));
  canvas.width = columns * size; canvas.height = rows * size;
  const context = canvas.getContext("2d");
  const COLOURS = [["#2e6fb0", "#5ab0ff"], ["#a8402f", "#ff7a66"]];  // per warrior: DAT, code
  function colour(st, a) {
    const owner = st.owner[a], kind = kinds[st.cell[a]];
    if (owner === NONE) return kind === 0 ? "#1c1c1c" : "#666";
    return COLOURS[owner][kind === 2 ? 1 : 0];
  }
  const coreText = document.getElementById("core-cells");
  const slider = document.getElementById("slider"), label = document.getElementById("cycle-label");
  let current = 0;
  function show(c) {
    c = Math.max(0, Math.min(cycles, Math.round(c)));
    current = c;
    const st = stateAt(c);
    for (let a = 0; a < N; a++) {
      context.fillStyle = colour(st, a);
      context.fillRect((a % columns) * size, Math.floor(a / columns) * size, size - (size > 3 ? 1 : 0),
                       size - (size > 3 ? 1 : 0));
    }
    context.strokeStyle = "#fff"; context.lineWidth = 2;
    for (let s = 2 * c; s < Math.min(2 * c + 2, S); s++) {
      const a = stepPc[s];
      context.strokeRect((a % columns) * size + 1, Math.floor(a / columns) * size + 1, size - 2, size - 2);
    }
    slider.value = String(c);
    label.textContent = "cycle " + c + " of " + cycles;
    const x = cycles === 0 ? 0 : c * 1000 / cycles;
    marker.setAttribute("x1", String(x)); marker.setAttribute("x2", String(x));
    const lines = [];
    for (let a = 0; a < N; a++) if (kinds[st.cell[a]] !== 0) lines.push(a + " " + textOf(st.cell[a]));
    coreText.textContent = lines.length ? lines.join("\n") + "\n" : "";
    document.body.setAttribute("data-cycle", String(c));
    if (hovered >= 0) describe(hovered);
  }

  // The cell under the pointer.
  const tip = document.getElementById("tip");
  let hovered = -1;
  function describe(a) {
    const st = state, owner = st.owner[a];
    let who = "untouched";
    if (owner !== NONE) {
      const w = data.warriors[owner];
      who = st.when[a] < 0 ? "placed by [" + w.index + "] " + w.name
                           : "last written by [" + w.index + "] " + w.name + " in cycle " + st.when[a];
    }
    tip.textContent = "@" + a + "  " + textOf(st.cell[a]) + "  (" + who + ")";
  }
  canvas.addEventListener("mousemove", (e) => {
    const r = canvas.getBoundingClientRect();
    const col = Math.floor((e.clientX - r.left) * canvas.width / r.width / size);
    const row = Math.floor((e.clientY - r.top) * canvas.height / r.height / size);
    const a = row * columns + col;
    hovered = col >= 0 && col < columns && a >= 0 && a < N ? a : -1;
    if (hovered >= 0) describe(hovered); else tip.textContent = "";
  });
  canvas.addEventListener("mouseleave", () => { hovered = -1; tip.textContent = ""; });

  // Playing.
  let playing = false;
  const playButton = document.getElementById("play"), speed = document.getElementById("speed");
  function setPlaying(on) {
    playing = on && current < cycles;
    playButton.textContent = playing ? "pause" : "play";
    if (playing) requestAnimationFrame(tick);
  }
  function tick() {
    if (!playing) return;
    show(current + Number(speed.value));
    if (current >= cycles) setPlaying(false); else requestAnimationFrame(tick);
  }
  playButton.addEventListener("click", () => setPlaying(!playing));
  document.getElementById("start").addEventListener("click", () => { setPlaying(false); show(0); });
  document.getElementById("end").addEventListener("click", () => { setPlaying(false); show(cycles); });
  document.getElementById("back").addEventListener("click", () => { setPlaying(false); show(current - 1); });
  document.getElementById("forward").addEventListener("click", () => { setPlaying(false); show(current + 1); });
  slider.addEventListener("input", () => show(Number(slider.value)));
  document.addEventListener("keydown", (e) => {
    if (e.target && e.target.tagName === "SELECT") return;
    if (e.key === "ArrowLeft") { setPlaying(false); show(current - 1); }
    else if (e.key === "ArrowRight") { setPlaying(false); show(current + 1); }
    else if (e.key === " ") setPlaying(!playing);
    else if (e.key === "Home") { setPlaying(false); show(0); }
    else if (e.key === "End") { setPlaying(false); show(cycles); }
    else return;
    e.preventDefault();
  });
  function cycleOfUrl() {
    const m = /(?:^#|&)cycle=(\d+)/.exec(location.hash);
    return m ? Number(m[1]) : null;
  }
  window.addEventListener("hashchange", () => { const c = cycleOfUrl(); if (c !== null) show(c); });
  slider.max = String(cycles);
  const asked = cycleOfUrl();
  show(asked !== null ? asked : data.open_cycle);
  document.body.setAttribute("data-ready", "1");
})();
)JS";

}  // namespace

std::string format_replay_page(const round_recording& r, const replay_labels& labels, std::uint32_t open_cycle)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>round ";
    page += std::to_string(r.round) + ": ";
    html_put_text(page, labels.warriors[0].name);
    page += " vs ";
    html_put_text(page, labels.warriors[1].name);
    page += "</title>\n<style>";
    page += STYLE;
    page += "</style></head>\n<body data-cycle=\"0\">\n<header><h1>round " + std::to_string(r.round) + ": ";
    for (int k = 0; k < 2; ++k) {
        const replay_warrior& w = labels.warriors[k];
        page += k == 0 ? "" : " vs ";
        page += "<span class=\"w" + std::to_string(k) + "\" title=\"";
        html_put_text(page, w.file);
        page += "\">[" + std::to_string(w.index) + "] ";
        html_put_text(page, w.name);
        page += "</span>";
    }
    page += "</h1>\n<div class=\"who\">";
    for (int k = 0; k < 2; ++k) {
        const replay_warrior& w = labels.warriors[k];
        page += k == 0 ? "<span class=\"w0\">" : "; <span class=\"w1\">";
        html_put_text(page, w.file);
        if (!w.author.empty()) {
            page += " by ";
            html_put_text(page, w.author);
        }
        page += "</span>";
    }
    page += "</div>\n<p id=\"outcome\">";
    html_put_text(page, outcome_text(r, labels));
    page += "; executed " + std::to_string(r.executed[0]) + " and " + std::to_string(r.executed[1]) +
            "</p></header>\n"
            "<div id=\"controls\"><button id=\"start\" title=\"start (Home)\">|&lt;</button>"
            "<button id=\"back\" title=\"one cycle back (&#8592;)\">&lt;</button>"
            "<button id=\"play\" title=\"play or pause (space)\">play</button>"
            "<button id=\"forward\" title=\"one cycle forward (&#8594;)\">&gt;</button>"
            "<button id=\"end\" title=\"end (End)\">&gt;|</button>"
            "<input type=\"range\" id=\"slider\" min=\"0\" max=\"0\" value=\"0\" aria-label=\"cycle\">"
            "<span id=\"cycle-label\"></span><label>cycles per frame <select id=\"speed\">"
            "<option>1</option><option selected>10</option><option>100</option><option>1000</option>"
            "</select></label></div>\n"
            "<canvas id=\"core\"></canvas>\n<div id=\"tip\"></div>\n"
            "<div class=\"who\" id=\"chart-top\">processes</div>\n"
            "<svg id=\"chart\" viewBox=\"0 0 1000 120\" preserveAspectRatio=\"none\">"
            "<line id=\"marker\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"120\"/></svg>\n"
            "<pre id=\"core-cells\" hidden></pre>\n"
            "<script type=\"application/json\" id=\"round-data\">";
    put_script_safe(page, round_data(r, labels, open_cycle));
    page += "</script>\n<script>";
    page += SCRIPT;
    page += "</script>\n</body></html>\n";
    return page;
}

}  // namespace redtrace
