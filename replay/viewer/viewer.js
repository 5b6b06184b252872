"use strict";
/* global cellText, cellKind, decodeSteps, pspaceAt, queueAt, runTo, processChart, ownCell, sourceLabel */
// The viewer page's script: the core at any cycle, the controls, the process chart, the cell
// under the pointer and the selected one, the process queues, P-space and "run to", over the
// round data of #round-data (round_data.js decodes it).
(function () {
  const data = JSON.parse(document.getElementById("round-data").textContent);
  const N = data.core_size, cycles = data.cycles, first = data.first, S = data.step_count;
  const table = data.table;  // [word, A value, B value]; the steps add the cells they write first
  const texts = [];
  // A cell's load-file text, as trace-replay --core writes it.
  function textOf(k) {
    if (texts[k] === undefined) texts[k] = cellText(data, table[k]);
    return texts[k];
  }
  const KEY = 1000;  // cycles between keyframes
  const NONE = 2;    // owner of a cell no warrior placed or wrote

  // The steps, decoded once into flat arrays.
  const decoded = decodeSteps(data, table);
  const stepPc = decoded.pc, stepWrites = decoded.writes;
  const writeAddress = decoded.writeAddress, writeCell = decoded.writeCell;
  function sideOf(s) { return (s & 1) === 0 ? first : 1 - first; }

  // The core as a state: cell contents, who last wrote each cell and in which cycle.
  function emptyIndex() {
    for (let k = 0; k < table.length; k++) if (cellKind(data, table[k]) === 0) return k;
    table.push([0, 0, 0]);
    return table.length - 1;
  }
  const EMPTY = emptyIndex();
  const kinds = new Uint8Array(table.length);
  for (let k = 0; k < table.length; k++) kinds[k] = cellKind(data, table[k]);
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
    const {points, top} = processChart(data, decoded, 1000);
    for (let side = 0; side < 2; side++) {
      const line = document.createElementNS(SVG, "polyline");
      const xy = points[side].map(([c, count]) => (cycles === 0 ? 0 : c * 1000 / cycles).toFixed(1) + "," +
                                                  (115 - 110 * count / top).toFixed(1));
      line.setAttribute("points", xy.join(" "));
      line.setAttribute("class", "procs w" + side);
      line.setAttribute("data-warrior", String(data.warriors[side].index));
      chart.appendChild(line);
    }
    document.getElementById("chart-top").textContent = "processes (largest " + top + ")";
  }
  const marker = document.getElementById("marker");

  // The grid.
  // The grid fills the page's width with the largest cells (up to 48 px) whose rows fit in
  // about 60 % of the window's height, so that a small core is drawn large.
  const canvas = document.getElementById("core");
  let columns = 1, size = 2;
  function layout() {
    const width = Math.max(200, canvas.parentElement.clientWidth - 2);
    const height = Math.max(240, Math.floor(window.innerHeight * 0.6));
    for (size = 48; size > 2; size--) {
      columns = Math.max(1, Math.min(N, Math.floor(width / size)));
      if (Math.ceil(N / columns) * size <= height) break;
    }
    columns = Math.max(1, Math.min(N, Math.floor(width / size)));
    canvas.width = columns * size; canvas.height = Math.ceil(N / columns) * size;
  }
  layout();
  const context = canvas.getContext("2d");
  const COLOURS = [["#2e6fb0", "#5ab0ff"], ["#a8402f", "#ff7a66"]];  // per warrior: DAT, code
  const EMPTY_COLOUR = "#1c1c1c", UNOWNED_COLOUR = "#666", RUNNING = "#fff", SELECTED = "#ffd633";
  {
    const legend = document.getElementById("legend");
    const entry = (colour, text, outline) => {
      const item = document.createElement("span"), swatch = document.createElement("i");
      swatch.style[outline ? "borderColor" : "background"] = colour;
      if (outline) swatch.className = "outline";
      item.appendChild(swatch);
      item.appendChild(document.createTextNode(text));
      legend.appendChild(item);
    };
    for (let side = 0; side < 2; side++) {
      const w = "[" + data.warriors[side].index + "] " + data.warriors[side].name;
      entry(COLOURS[side][1], w + ": code");
      entry(COLOURS[side][0], w + ": DAT");
    }
    entry(EMPTY_COLOUR, "DAT.F $0, $0 nobody wrote");
    entry(RUNNING, "runs in this cycle", true);
    entry(SELECTED, "selected", true);
  }
  function colour(st, a) {
    const owner = st.owner[a], kind = kinds[st.cell[a]];
    if (owner === NONE) return kind === 0 ? EMPTY_COLOUR : UNOWNED_COLOUR;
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
    context.strokeStyle = RUNNING; context.lineWidth = 2;
    for (let s = 2 * c; s < Math.min(2 * c + 2, S); s++) {
      const a = stepPc[s];
      context.strokeRect((a % columns) * size + 1, Math.floor(a / columns) * size + 1, size - 2, size - 2);
    }
    context.strokeStyle = SELECTED;
    context.strokeRect((selected % columns) * size + 1, Math.floor(selected / columns) * size + 1, size - 2, size - 2);
    slider.value = String(c);
    label.textContent = "cycle " + c + " of " + cycles;
    const x = cycles === 0 ? 0 : c * 1000 / cycles;
    marker.setAttribute("x1", String(x)); marker.setAttribute("x2", String(x));
    const lines = [];
    for (let a = 0; a < N; a++) if (kinds[st.cell[a]] !== 0) lines.push(a + " " + textOf(st.cell[a]));
    coreText.textContent = lines.length ? lines.join("\n") + "\n" : "";
    document.body.setAttribute("data-cycle", String(c));
    if (hovered >= 0) describe(hovered);
    showPanels(st, c);
  }

  // The panels at the current cycle: P-space, the process queues, the selected cell.
  const QUEUE_SHOWN = 16, AROUND = 8;
  const names = data.warriors.map((w) => "[" + w.index + "] " + w.name);
  let selected = data.warriors[0].start;
  function whoWrote(st, a) {
    const owner = st.owner[a];
    if (owner === NONE) return "untouched: no warrior placed or wrote it";
    return st.when[a] < 0 ? "placed by " + names[owner]
                          : "last written by " + names[owner] + " in cycle " + st.when[a];
  }
  function showPanels(st, c) {
    const space = pspaceAt(data, decoded, c);
    document.getElementById("pspace").textContent =
      names.map((name, side) => name + ": " + space[side].join(" ") + "\n").join("") +
      (data.pspace.shared ? "one P-space for both (the same PIN), location 0 aside\n" : "");
    document.getElementById("queues").textContent = names.map((name, side) => {
      const q = queueAt(data, decoded, c, side, QUEUE_SHOWN);
      return name + ": " + q.count + (q.count === 1 ? " process" : " processes") +
             (q.count ? ": " + q.addresses.join(" ") + (q.count > QUEUE_SHOWN ? " ..." : "") : "") + "\n";
    }).join("");
    const a = selected, lines = [];
    for (let d = -AROUND; d <= AROUND; d++) {
      const at = ((a + d) % N + N) % N;
      if (d !== -AROUND && at === ((a - AROUND) % N + N) % N) break;  // a core smaller than the panel
      lines.push((d === 0 ? "> " : "  ") + at + " " + textOf(st.cell[at]));
    }
    document.getElementById("cell-address").textContent = "@" + a;
    document.getElementById("cell-cells").textContent = lines.join("\n") + "\n";
    document.getElementById("cell-writer").textContent = whoWrote(st, a);
    let source = "not in a warrior's loaded cells";
    for (let side = 0; side < 2; side++) {
      const offset = ownCell(data, side, a);
      if (offset < 0) continue;
      const lines = data.warriors[side].source;
      source = "cell " + offset + " of " + names[side] + " as loaded";
      if (lines === null) {
        source += " (no source: a load file)";
      } else {
        const [number, text] = lines[offset], label = sourceLabel(data, text);
        source += (label ? ", label " + label : ", no label") + "; line " + number + ": " + text;
      }
      break;
    }
    document.getElementById("cell-source").textContent = source;
  }

  // "Run to": forward from the current cycle to the next event of the selected cell or of a
  // warrior's process count.
  const runResult = document.getElementById("run-result");
  function runToEvent(kind, side) {
    setPlaying(false);
    const target = {kind, address: selected, side};
    const stop = runTo(data, decoded, current, target);
    const what = kind === "processes" ? names[side] + "'s process count changes"
                                      : "@" + selected + (kind === "written" ? " is written" : " is executed");
    show(stop.cycle);
    runResult.textContent = stop.found ? "cycle " + stop.cycle + ": " + what : what + ": not before the end";
  }
  document.getElementById("run-written").addEventListener("click", () => runToEvent("written"));
  document.getElementById("run-executed").addEventListener("click", () => runToEvent("executed"));
  for (let side = 0; side < 2; side++) {
    const button = document.getElementById("run-processes-" + side);
    button.textContent = names[side] + "'s process count changes";
    button.addEventListener("click", () => runToEvent("processes", side));
  }
  function select(a) {
    selected = a;
    runResult.textContent = "";
    show(current);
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
  canvas.addEventListener("click", () => { if (hovered >= 0) select(hovered); });
  window.addEventListener("resize", () => { layout(); show(current); });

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
  // The URL's #cycle=C, &cell=A (the selected cell) and &run=written|executed|processes-0|processes-1
  // (run to that event from cycle C), in that order.
  function urlValue(name) {
    const m = new RegExp("(?:^#|&)" + name + "=([\\w-]+)").exec(location.hash);
    return m ? m[1] : null;
  }
  function followUrl(opening) {
    const c = urlValue("cycle"), cell = urlValue("cell"), run = urlValue("run");
    if (cell !== null && /^\d+$/.test(cell) && Number(cell) < N) selected = Number(cell);
    if (c !== null && /^\d+$/.test(c)) show(Number(c)); else if (opening) show(data.open_cycle); else show(current);
    const m = run === null ? null : /^(written|executed|processes-([01]))$/.exec(run);
    if (m) runToEvent(m[2] === undefined ? m[1] : "processes", m[2] === undefined ? undefined : Number(m[2]));
  }
  window.addEventListener("hashchange", () => followUrl(false));
  slider.max = String(cycles);
  followUrl(true);
  document.body.setAttribute("data-ready", "1");
})();
