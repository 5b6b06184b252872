"use strict";
/* exported cellText, cellKind, decodeSteps */
// The viewer's round data without the page: a cell's text and kind, and the steps decoded from
// their bytes. Nothing here touches the document, so that node runs the same functions in tests.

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
// warrior procs[s] processes; its writes are writeAddress and writeCell [writes[s], writes[s + 1]).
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
  for (let s = 0; s < S; s++) {
    const side = (s & 1) === 0 ? first : 1 - first, head = byte(), writeCount = head & 3, flag = (head >> 2) & 3;
    const address = (lastPc[side] + varint()) % N;
    let processes = lastProcs[side];
    if (flag === 1) processes += 1; else if (flag === 2) processes -= 1; else if (flag === 3) processes = varint();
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
  return {pc, procs, writes, writeAddress, writeCell};
}
