"use strict";
/* exported cellText, cellKind, decodeSteps, pspaceAt, processesAt, queueAt, runTo, processChart, ownCell,
            sourceLabel */
// The viewer's round data without the page: a cell's text and kind, the steps decoded from their
// bytes, and what the page shows at a cycle (P-space, process queues, the process chart, where
// "run to" stops). Nothing here touches the document, so that node runs the same functions in tests.

// A cell [word, A value, B value] as load-file text, as trace-replay --core writes it: upper-case
// opcode and modifier ("???" and "?" past the names), each value a signed offset.
function cellText(data, cell) {
  const N = data.core_size, W = data.word;
  const [word, a, b] = cell;
  const signed = (v) => (v > Math.floor(N / 2) ? v - N : v);
  const opcode = data.opcodes[(word >> W.opcode) & 31], modifier = data.modifiers[(word >> W.modifier) & 7];
  return (opcode === undefined ? "???" : opcode) + "." + (modifier === undefined ? "?" : modifier) + " " +
         data.modes[(word >> W.a_mode) & 7] + signed(a) + ", " + data.modes[(word >> W.b_mode) & 7] + signed(b);
}

// 0 for DAT.F $0, $0, 1 for another DAT, 2 for executable code.
function cellKind(data, cell) {
  const [word, a, b] = cell;
  if (word === 0 && a === 0 && b === 0) return 0;
  return ((word >> data.word.opcode) & 31) === data.word.dat ? 1 : 2;
}

// The steps of data.steps (base64) decoded into flat arrays: step s executed pc[s] and left its
// warrior procs[s] processes; its writes are writeAddress and writeCell [writes[s], writes[s + 1]);
// the STP steps, in order, are stpStep, storing stpValue at P-space location stpIndex.
// `table` starts as data.table and gains the cells the steps write first. Throws when the bytes
// end early or do not fit the data.
function decodeSteps(data, table) {
  const N = data.core_size, S = data.step_count, first = data.first;
  const raw = atob(data.steps);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  let at = 0;
  function byte() {
    if (at >= bytes.length) throw new Error("the steps end early");
    return bytes[at++];
  }
  function varint() {
    let v = 0, scale = 1, b;
    do { b = byte(); v += (b & 127) * scale; scale *= 128; } while (b & 128);
    return v;
  }
  const pc = new Uint32Array(S), procs = new Uint32Array(S), writes = new Uint32Array(S + 1);
  let writeAddress = new Uint32Array(Math.max(16, S)), writeCell = new Uint32Array(Math.max(16, S)), count = 0;
  const lastPc = [data.warriors[0].start, data.warriors[1].start], lastProcs = [1, 1];
  const stpStep = [], stpIndex = [], stpValue = [];
  for (let s = 0; s < S; s++) {
    const side = (s & 1) === 0 ? first : 1 - first, head = byte(), writeCount = head & 3, flag = (head >> 2) & 3;
    const address = (lastPc[side] + varint()) % N;
    let processes = lastProcs[side];
    if (flag === 1) processes += 1; else if (flag === 2) processes -= 1; else if (flag === 3) processes = varint();
    if (head & 16) { stpStep.push(s); stpIndex.push(varint()); stpValue.push(varint()); }
    pc[s] = address; procs[s] = processes; lastPc[side] = address; lastProcs[side] = processes;
    writes[s] = count;
    for (let k = 0; k < writeCount; k++) {
      if (count === writeAddress.length) {
        const a = new Uint32Array(count * 2), c = new Uint32Array(count * 2);
        a.set(writeAddress); c.set(writeCell); writeAddress = a; writeCell = c;
      }
      writeAddress[count] = (address + varint()) % N;
      const index = varint();
      if (index === table.length) table.push([varint(), varint(), varint()]);
      else if (index > table.length) throw new Error("step " + s + " names cell " + index + " past the table");
      writeCell[count] = index;
      count++;
    }
  }
  if (at !== bytes.length) throw new Error("bytes left after the last step");
  writes[S] = count;
  return {pc, procs, writes, writeAddress, writeCell, stpStep, stpIndex, stpValue};
}

// The side that took step s.
function stepSide(data, s) {
  return (s & 1) === 0 ? data.first : 1 - data.first;
}

// Both warriors' P-space after the first `cycle` cycles: data.pspace.before with the STP steps of
// those cycles applied. Location 0 is each warrior's own; the others are one space for both when
// data.pspace.shared (the warriors share a PIN).
function pspaceAt(data, decoded, cycle) {
  const space = [data.pspace.before[0].slice(), data.pspace.before[1].slice()];
  for (let k = 0; k < decoded.stpStep.length && decoded.stpStep[k] < 2 * cycle; k++) {
    const side = stepSide(data, decoded.stpStep[k]), index = decoded.stpIndex[k], value = decoded.stpValue[k];
    space[side][index] = value;
    if (data.pspace.shared && index !== 0) space[1 - side][index] = value;
  }
  return space;
}

// The process count of `side` after the first `cycle` cycles: 1 before its first turn.
function processesAt(data, decoded, cycle, side) {
  let s = Math.min(2 * cycle, data.step_count) - 1;
  while (s >= 0 && stepSide(data, s) !== side) s--;
  return s < 0 ? 1 : decoded.procs[s];
}

// The process queue of `side` after the first `cycle` cycles: {count, addresses}, the first
// `limit` addresses in the order they will run. A queue is first in, first out, so its processes
// are those the side executes next; those still waiting when the round ends are the first of
// the queue the data keeps from the end (warriors[side].queue_after).
function queueAt(data, decoded, cycle, side, limit) {
  const count = processesAt(data, decoded, cycle, side), shown = Math.min(count, limit), addresses = [];
  let s = 2 * cycle + (side === data.first ? 0 : 1);
  for (; addresses.length < shown && s < data.step_count; s += 2) addresses.push(decoded.pc[s]);
  const after = data.warriors[side].queue_after;
  for (let k = 0; addresses.length < shown && k < after.length; k++) addresses.push(after[k]);
  return {count, addresses};
}

// Where "run to" stops, from cycle `cycle`: {cycle, found}. target.kind "executed": the next
// cycle after `cycle` in which a warrior executes target.address (that cycle is shown, the cell
// about to run); "written": the first write to target.address in cycle `cycle` or later (the
// cycle after it, the write shown); "processes": the first turn from cycle `cycle` on that
// changes target.side's process count (the cycle after it). Not found: the round's end.
function runTo(data, decoded, cycle, target) {
  const S = data.step_count;
  if (target.kind === "executed") {
    for (let s = 2 * (cycle + 1); s < S; s++) if (decoded.pc[s] === target.address) return {cycle: s >> 1, found: true};
  } else if (target.kind === "written") {
    for (let s = 2 * cycle; s < S; s++) {
      for (let w = decoded.writes[s]; w < decoded.writes[s + 1]; w++) {
        if (decoded.writeAddress[w] === target.address) return {cycle: (s >> 1) + 1, found: true};
      }
    }
  } else if (target.kind === "processes") {
    let count = processesAt(data, decoded, cycle, target.side);
    for (let s = 2 * cycle; s < S; s++) {
      if (stepSide(data, s) !== target.side) continue;
      if (decoded.procs[s] !== count) return {cycle: (s >> 1) + 1, found: true};
      count = decoded.procs[s];
    }
  }
  return {cycle: data.cycles, found: false};
}

// The process chart: per side the points [cycle, count], the largest count of each of at most
// `buckets` stretches of cycles at the stretch's start, then the count after the last cycle.
// A stretch in which a side took no turn (its last, when the other moved first and died)
// keeps the count the side had.
function processChart(data, decoded, buckets) {
  const cycles = data.cycles, S = data.step_count;
  const n = Math.max(1, Math.min(buckets, cycles)), per = Math.max(1, cycles) / n;
  const high = [new Array(n).fill(-1), new Array(n).fill(-1)], last = [new Array(n).fill(-1), new Array(n).fill(-1)];
  for (let s = 0; s < S; s++) {
    const b = Math.min(n - 1, Math.floor((s >> 1) / per)), side = stepSide(data, s), count = decoded.procs[s];
    if (count > high[side][b]) high[side][b] = count;
    last[side][b] = count;
  }
  let top = 1;
  const points = [[], []];
  for (let side = 0; side < 2; side++) {
    let count = 1;
    for (let b = 0; b < n; b++) {
      const value = high[side][b] >= 0 ? high[side][b] : count;
      points[side].push([b * per, value]);
      top = Math.max(top, value);
      if (last[side][b] >= 0) count = last[side][b];
    }
    points[side].push([cycles, count]);
  }
  return {points, top};
}

// The offset of `address` in the cells `side` was loaded into, or -1: a's cells start at 0, b's
// at its position, each as long as the warrior.
function ownCell(data, side, address) {
  let start = -1, length = 0;
  for (const [a, , owner] of data.core) {
    if (owner !== side) continue;
    if (start < 0) start = a;
    length++;
  }
  if (start < 0) return -1;
  const offset = (address - start + data.core_size) % data.core_size;
  return offset < length ? offset : -1;
}

// The labels of a source line: the words before its opcode (a trailing colon dropped), or "".
function sourceLabel(data, line) {
  const words = line.split(";")[0].trim().split(/\s+/).filter((w) => w !== "");
  const opcodes = new Set(data.opcodes.map((o) => o.toUpperCase()));
  const isOpcode = (w) => opcodes.has(w.split(".")[0].toUpperCase()) ||
                          ["EQU", "END", "ORG", "FOR", "ROF", "PIN"].includes(w.toUpperCase());
  const labels = [];
  for (const w of words) {
    if (isOpcode(w)) break;
    labels.push(w.replace(/:$/, ""));
  }
  return labels.length === words.length ? "" : labels.join(" ");
}
