"use strict";
// The viewer's round_data.js under node, against the C++ that writes the page:
//   node viewer_data_check.js texts ROUND_DATA_JS CASES      cellText gives the listing's text
//                                                            for every word of `CASES texts`
//   node viewer_data_check.js steps ROUND_DATA_JS CASES      the made-up round of `CASES steps`
//   node viewer_data_check.js replay ROUND_DATA_JS TRACE_REPLAY
//       pages trace-replay writes (in a temporary folder) for rounds of warriors written here, decoded without a browser:
//       every step's address, processes and writes are those of trace-replay --json, and the
//       initial core with every write applied is trace-replay --core.
const fs = require("fs");
const os = require("os");
const path = require("path");
const vm = require("vm");
const {execFileSync} = require("child_process");

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures++;
    if (failures <= 20) console.error("FAIL: " + what);
  }
}

function loadRoundData(file) {
  const context = vm.createContext({atob});
  vm.runInContext(fs.readFileSync(file, "utf8"), context, {filename: file});
  return context;
}

function texts(js, cases) {
  const lines = execFileSync(cases, ["texts"], {maxBuffer: 1 << 28}).toString().split("\n");
  let data = null, count = 0;
  for (const line of lines) {
    if (line.startsWith("data ")) {
      data = JSON.parse(line.slice(5));
    } else if (line !== "") {
      const [word, a, b] = line.split(" ", 3).map(Number);
      const expected = line.split(" ").slice(3).join(" ");
      const shown = js.cellText(data, [word, a, b]);
      check(shown === expected, `core size ${data.core_size}, word ${word} ${a} ${b}: ${shown} for ${expected}`);
      count++;
    }
  }
  check(count === 3 * 65536, `${count} cases read`);
  return `${count} cells`;
}

// Decodes the page's data and compares it with the step JSON Lines and the final core text.
function compareRound(js, data, stepLines, coreText, what, played = true) {
  const table = data.table.slice();
  let decoded;
  try {
    decoded = js.decodeSteps(data, table);
  } catch (error) {
    check(false, `${what}: ${error.message}`);
    return;
  }
  const steps = stepLines.filter((line) => !line.startsWith("{\"end\"") && !line.startsWith("{\"pspace\""));
  const pspaceLine = stepLines.find((line) => line.startsWith("{\"pspace\""));
  const end = JSON.parse(stepLines[stepLines.length - 1]);
  check(data.step_count === steps.length, `${what}: ${data.step_count} steps in the page, ${steps.length} replayed`);
  const winner = data.winner === null ? null : data.warriors[data.winner].index;
  check(data.cycles === end.cycles && winner === end.winner &&
        JSON.stringify(data.executed) === JSON.stringify(end.executed), `${what}: the outcome differs`);
  for (let s = 0; s < steps.length; s++) {
    const step = JSON.parse(steps[s]);
    const at = `${what}, step ${s}`;
    const side = (s & 1) === 0 ? data.first : 1 - data.first;
    check(data.warriors[side].index === step.warrior, `${at}: warrior ${data.warriors[side].index} for ${step.warrior}`);
    check(decoded.pc[s] === step.address, `${at}: address ${decoded.pc[s]} for ${step.address}`);
    check(decoded.procs[s] === step.processes, `${at}: processes ${decoded.procs[s]} for ${step.processes}`);
    const writes = [];
    for (let w = decoded.writes[s]; w < decoded.writes[s + 1]; w++) {
      writes.push({address: decoded.writeAddress[w], instruction: js.cellText(data, table[decoded.writeCell[w]])});
    }
    check(JSON.stringify(writes) === JSON.stringify(step.writes),
          `${at}: writes ${JSON.stringify(writes)} for ${JSON.stringify(step.writes)}`);
  }
  comparePanels(js, data, decoded, steps.map((line) => JSON.parse(line)), pspaceLine, what, played);
  const cells = new Map();
  for (const [address, index] of data.core) cells.set(address, table[index]);
  for (let w = 0; w < decoded.writes[data.step_count]; w++) {
    cells.set(decoded.writeAddress[w], table[decoded.writeCell[w]]);
  }
  const lines = [...cells.keys()].sort((x, y) => x - y)
    .filter((a) => js.cellKind(data, cells.get(a)) !== 0)
    .map((a) => a + " " + js.cellText(data, cells.get(a)) + "\n");
  check(lines.join("") === coreText, `${what}: the final core differs:\n${lines.join("")}for\n${coreText}`);
}

// What the page shows at a cycle against the JSON steps: P-space (from --pspace's line before
// the round and the STP steps, and after the round), each warrior's process count and queue
// (its next turns' addresses), where "run to" stops, and the process chart's last points.
// A made-up round (not `played`) keeps no queues after its end, so its queues may fall short.
function comparePanels(js, data, decoded, steps, pspaceLine, what, played) {
  const cycles = data.cycles, sideIndex = data.warriors.map((w) => w.index);
  const sideOf = (step) => sideIndex.indexOf(step.warrior);
  const every = Math.max(1, Math.floor(cycles / 150));
  const sampled = [];
  for (let c = 0; c <= cycles; c += every) sampled.push(c);
  if (sampled[sampled.length - 1] !== cycles) sampled.push(cycles);
  if (pspaceLine !== undefined) {
    const spaces = JSON.parse(pspaceLine).pspace;
    check(JSON.stringify(data.pspace.before) === JSON.stringify(spaces.before), `${what}: P-space before the round`);
    const model = spaces.before.map((space) => space.slice());
    let s = 0;
    for (const c of sampled) {
      for (; s < steps.length && steps[s].cycle < c; s++) {
        const step = steps[s];
        if (!step.instruction.startsWith("STP")) continue;
        model[sideOf(step)][step.pspace.index] = step.pspace.value;
        if (data.pspace.shared && step.pspace.index !== 0) model[1 - sideOf(step)][step.pspace.index] = step.pspace.value;
      }
      check(JSON.stringify(js.pspaceAt(data, decoded, c)) === JSON.stringify(model), `${what}: P-space at cycle ${c}`);
    }
    const end = js.pspaceAt(data, decoded, cycles);
    for (let k = 0; k < 2; k++) end[k][0] = spaces.after[k][0];
    check(JSON.stringify(end) === JSON.stringify(spaces.after), `${what}: P-space after the round`);
  }
  for (const c of sampled) {
    for (let side = 0; side < 2; side++) {
      const before = steps.filter((step) => step.cycle < c && sideOf(step) === side);
      const count = before.length ? before[before.length - 1].processes : 1;
      const next = steps.filter((step) => step.cycle >= c && sideOf(step) === side).map((step) => step.address);
      const queue = js.queueAt(data, decoded, c, side, 16);
      const known = Math.min(count, 16, next.length);
      check(queue.count === count && (!played || queue.addresses.length === Math.min(count, 16)) &&
            JSON.stringify(queue.addresses.slice(0, known)) === JSON.stringify(next.slice(0, known)),
            `${what}: queue of side ${side} at cycle ${c}: ${JSON.stringify(queue)} for ${count}, ${next.slice(0, 16)}`);
    }
  }
  // "Run to" from sampled cycles to cells the round writes and executes, and process changes.
  const addresses = [...new Set(steps.slice(0, 40).map((step) => step.address)
    .concat(steps.slice(0, 40).flatMap((step) => step.writes.map((w) => w.address))))];
  for (const c of sampled.slice(0, 30)) {
    for (const address of addresses) {
      const executed = steps.find((step) => step.cycle > c && step.address === address);
      const written = steps.find((step) => step.cycle >= c && step.writes.some((w) => w.address === address));
      const expect = (step, shift) => JSON.stringify(step === undefined ? {cycle: cycles, found: false}
                                                                       : {cycle: step.cycle + shift, found: true});
      check(JSON.stringify(js.runTo(data, decoded, c, {kind: "executed", address})) === expect(executed, 0),
            `${what}: run to @${address} executed from cycle ${c}`);
      check(JSON.stringify(js.runTo(data, decoded, c, {kind: "written", address})) === expect(written, 1),
            `${what}: run to @${address} written from cycle ${c}`);
    }
    for (let side = 0; side < 2; side++) {
      const mine = steps.filter((step) => sideOf(step) === side);
      const before = mine.filter((step) => step.cycle < c);
      let count = before.length ? before[before.length - 1].processes : 1;
      let change;
      for (const step of mine.filter((step) => step.cycle >= c)) {
        if (step.processes !== count) { change = step; break; }
        count = step.processes;
      }
      const stop = js.runTo(data, decoded, c, {kind: "processes", side});
      check(JSON.stringify(stop) === (change === undefined ? JSON.stringify({cycle: cycles, found: false})
                                                            : JSON.stringify({cycle: change.cycle + 1, found: true})),
            `${what}: run to side ${side}'s process change from cycle ${c}: ${JSON.stringify(stop)}`);
    }
  }
  // The chart ends at each side's count after its last turn, whoever moved last.
  const chart = js.processChart(data, decoded, 1000);
  for (let side = 0; side < 2; side++) {
    const mine = steps.filter((step) => sideOf(step) === side);
    const last = mine.length ? mine[mine.length - 1].processes : 1;
    const points = chart.points[side];
    check(JSON.stringify(points[points.length - 1]) === JSON.stringify([cycles, last]),
          `${what}: the chart of side ${side} ends at ${JSON.stringify(points[points.length - 1])}, not ${last}`);
    if (data.winner === side) {
      check(points.every(([, count]) => count > 0), `${what}: the winner's chart touches 0`);
      const lastStretch = points[points.length - 2];
      check(lastStretch[1] >= last, `${what}: the winner's last stretch shows ${lastStretch[1]} below ${last}`);
    }
  }
}

function steps(js, cases) {
  const lines = execFileSync(cases, ["steps"]).toString().split("\n");
  const data = JSON.parse(lines[0].slice("data ".length));
  const coreAt = lines.indexOf("core");
  compareRound(js, data, lines.slice(1, coreAt), lines.slice(coreAt + 1).join("\n"), "the made-up round",
               false);
  check(data.warriors[0].name === "A \"quoted\" </script> name", `name ${data.warriors[0].name}`);
  return "1 round";
}

const WARRIORS = {
  "bomber.red": ";name Bomber\nstep equ 7\nbomb dat #0, #0\nstart add #step, bomb\nmov bomb, @bomb\n" +
                "jmp start\nend start\n",
  "sprayer.red": ";name Sprayer\nstart spl copy\njmp start\ncopy mov.i <10, {20\ndjn copy, #30\nend start\n",
  "runner.red": ";name Runner\nmov 0, 1\nend\n",
  "dier.red": ";name Dier\nnop 0, 0\nnop 0, 0\nnop 0, 0\nnop 0, 0\nnop 0, 0\nnop 0, 0\ndat 0, 0\nend\n",
  "clearer.red": ";name Clearer\nloop mov.ab #0, >ptr\nmov.i }ptr, }ptr\njmp loop\nptr dat 5, 9\nend loop\n",
};
// Source lines and their labels as the selected cell's panel shows them.
const LABELS = [
  ["start add #step, bomb", "start"],
  ["        mov bomb, @bomb", ""],
  ["loop: jmp 0", "loop"],
  ["first second MOV.I 0, 1", "first second"],
  ["lbl DAT.F 0, 0 ; a comment mov", "lbl"],
  ["dat 0, 0", ""],
  ["nop ; only a comment", ""],
];
const ROUNDS = [
  ["bomber.red", "sprayer.red", "--seed", "3", "--cycles", "4000"],
  ["sprayer.red", "clearer.red", "--seed", "11", "--cycles", "3000", "--max-processes", "64"],
  ["runner.red", "bomber.red", "--seed", "5", "--rounds", "3", "--round", "2", "--core-size", "200", "--max-length", "20"],
  ["clearer.red", "runner.red", "--seed", "9", "--cycles", "2000", "--core-size", "97", "--max-length", "20"],
  // The loser moves first and dies while the winner has split: the chart keeps the winner's count.
  ["dier.red", "sprayer.red", "--seed", "2", "--cycles", "100"],
];

function replay(js, traceReplay, work) {
  for (const [name, text] of Object.entries(WARRIORS)) fs.writeFileSync(path.join(work, name), text);
  const page = path.join(work, "round.html");
  for (const options of ROUNDS) {
    const run = (extra) => execFileSync(traceReplay, extra.concat(options), {cwd: work, stdio: ["ignore", "pipe", "pipe"],
                                                                            maxBuffer: 1 << 28}).toString();
    run(["--html", page]);
    const html = fs.readFileSync(page, "utf8");
    const found = /<script type="application\/json" id="round-data">([^<]*)<\/script>/.exec(html);
    check(found !== null, `${options.join(" ")}: no round data in the page`);
    if (found === null) continue;
    const stepLines = run(["--json", "--pspace"]).split("\n").filter((line) => line !== "");
    const data = JSON.parse(found[1]);
    compareRound(js, data, stepLines, run(["--core"]), options.join(" "));
    // Each instruction's source line is the line of the warrior's file it names.
    for (let side = 0; side < 2; side++) {
      const lines = WARRIORS[options[side]].split("\n"), source = data.warriors[side].source;
      check(source !== null && source.length === data.core.filter((entry) => entry[2] === side).length &&
            source.every(([number, text]) => lines[number - 1] === text),
            `${options.join(" ")}: the source of side ${side}: ${JSON.stringify(source)}`);
    }
    for (const [line, label] of LABELS) {
      check(js.sourceLabel(data, line) === label, `the label of '${line}' is '${js.sourceLabel(data, line)}'`);
    }
  }
  return `${ROUNDS.length} rounds`;
}

function main() {
  const [mode, script, ...rest] = process.argv.slice(2);
  const js = loadRoundData(script);
  rest[0] = path.resolve(rest[0]);
  let what;
  if (mode === "texts") what = texts(js, rest[0]);
  else if (mode === "steps") what = steps(js, rest[0]);
  else if (mode === "replay") {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), "viewer-"));
    try {
      what = replay(js, rest[0], work);
    } finally {
      fs.rmSync(work, {recursive: true, force: true});
    }
  }
  else throw new Error("usage: viewer_data_check.js texts|steps|replay ROUND_DATA_JS ...");
  if (failures > 0) {
    console.error(`${failures} checks failed`);
    process.exit(1);
  }
  console.log(`round_data.js agrees: ${what}`);
}

main();
