"use strict";
/* global cellText, cellKind, decodeSteps */
// The viewer page's script: the core at any cycle, the controls, the process chart and the cell
// under the pointer, over the round data of #round-data (round_data.js decodes it).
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
  const stepPc = decoded.pc, stepProcs = decoded.procs, stepWrites = decoded.writes;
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
