#!/usr/bin/env python3
"""Differential check of the simulator against a small independent model of the rules of play.

Generates seeded random pairings of random warriors in small cores with short cycle limits,
plays each one in the model below and in the built driver (tests/battle/pairing_driver.cpp),
and compares every round's winner and the complete sequence of executed codes of both
warriors, the pairing's tally, and every round's winner and executed count when the same
pairing is played untraced (as tournaments are scored when no traces are written). The model
follows the rules text step by step with plain lists and a deque; it knows nothing of the
simulator's rings, tables or fast paths.

    battle_model.py --driver build/tests/battle/battle_pairing_driver --cases 3000 --seed 1
"""
import argparse
import collections
import random
import subprocess
import sys

DAT, SPL, MOV, DJN, ADD, JMZ, SUB, SEQ, SNE, SLT, JMN, JMP, NOP, MUL, MOD, DIV, LDP, STP = range(18)
F, A, B, AB, BA, X, I = range(7)
DIRECT, IMMEDIATE, B_INDIRECT, B_PREDEC, B_POSTINC, A_INDIRECT, A_PREDEC, A_POSTINC = range(8)
MASK64 = (1 << 64) - 1
GAMMA = 0x9E3779B97F4A7C15


def mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
    return z ^ (z >> 31)


class Placements:
    """splitmix64 seeded with seed XOR mix(pairing + GAMMA); uniform draws by rejection."""

    def __init__(self, seed, pairing):
        self.state = seed ^ mix((pairing + GAMMA) & MASK64)

    def draw(self, low, high):
        span = high - low + 1
        limit = MASK64 - MASK64 % span
        while True:
            self.state = (self.state + GAMMA) & MASK64
            x = mix(self.state)
            if x < limit:
                return low + x % span


def pairs(mod):
    """(source field, target field) pairs of a modifier; fields are 'a' and 'b'."""
    return {A: [("a", "a")], B: [("b", "b")], AB: [("a", "b")], BA: [("b", "a")],
            F: [("a", "a"), ("b", "b")], X: [("a", "b"), ("b", "a")], I: [("a", "a"), ("b", "b")]}[mod]


def tested_fields(mod):
    return {A: ["a"], BA: ["a"], B: ["b"], AB: ["b"]}.get(mod, ["a", "b"])


class Cell:
    __slots__ = ("op", "mod", "am", "bm", "a", "b")

    def __init__(self, op=DAT, mod=F, am=DIRECT, bm=DIRECT, a=0, b=0):
        self.op, self.mod, self.am, self.bm, self.a, self.b = op, mod, am, bm, a, b

    def copy(self):
        return Cell(self.op, self.mod, self.am, self.bm, self.a, self.b)

    def same(self, other):
        return (self.op, self.mod, self.am, self.bm, self.a, self.b) == \
            (other.op, other.mod, other.am, other.bm, other.a, other.b)


def from_word(word, a, b):
    return Cell(word >> 9 & 31, word >> 6 & 7, word & 7, word >> 3 & 7, a, b)


class Warrior:
    def __init__(self, cells, start, pin):
        self.cells, self.start, self.pin = cells, start, pin   # pin None when there is none


class Side:
    def __init__(self):
        self.queue = collections.deque()
        self.pspace = None     # list shared by PIN; index 0 unused
        self.result = 0        # location 0


class Model:
    def __init__(self, n, max_processes, pspace_size):
        self.n, self.max_processes, self.pspace_size = n, max_processes, pspace_size
        self.core = [Cell() for _ in range(n)]

    def operand(self, pc, mode, value):
        """Returns (pointer address, register copy) with the mode's side effects in order."""
        n, core = self.n, self.core
        if mode == IMMEDIATE:
            return pc, core[pc].copy()
        if mode == DIRECT:
            addr = (pc + value) % n
            return addr, core[addr].copy()
        c = (pc + value) % n
        mid = core[c]
        if mode == A_PREDEC:
            mid.a = (mid.a - 1) % n
        if mode == B_PREDEC:
            mid.b = (mid.b - 1) % n
        offset = mid.a if mode in (A_INDIRECT, A_PREDEC, A_POSTINC) else mid.b
        addr = (pc + value + offset) % n
        reg = core[addr].copy()
        if mode == A_POSTINC:
            mid.a = (mid.a + 1) % n
        if mode == B_POSTINC:
            mid.b = (mid.b + 1) % n
        return addr, reg

    def step(self, side):
        n, core = self.n, self.core
        pc = side.queue.popleft()
        ir = core[pc].copy()
        a_addr, air = self.operand(pc, ir.am, ir.a)
        b_addr, bir = self.operand(pc, ir.bm, ir.b)
        target = core[b_addr]
        op, mod = ir.op, ir.mod
        nxt = (pc + 1) % n
        queue = side.queue
        if op == DAT:
            pass
        elif op == MOV:
            if mod == I:
                core[b_addr] = air.copy()
            else:
                for src, dst in pairs(mod):
                    setattr(target, dst, getattr(air, src))
            queue.append(nxt)
        elif op in (ADD, SUB, MUL):
            for src, dst in pairs(mod):
                x, y = getattr(bir, dst), getattr(air, src)
                setattr(target, dst, (x + y if op == ADD else x - y if op == SUB else x * y) % n)
            queue.append(nxt)
        elif op in (DIV, MOD):
            dies = False
            for src, dst in pairs(mod):
                divisor = getattr(air, src)
                if divisor == 0:
                    dies = True
                else:
                    x = getattr(bir, dst)
                    setattr(target, dst, x // divisor if op == DIV else x % divisor)
            if not dies:
                queue.append(nxt)
        elif op == JMP:
            queue.append(a_addr)
        elif op == JMZ:
            queue.append(a_addr if all(getattr(bir, f) == 0 for f in tested_fields(mod)) else nxt)
        elif op == JMN:
            queue.append(a_addr if any(getattr(bir, f) != 0 for f in tested_fields(mod)) else nxt)
        elif op == DJN:
            for f in tested_fields(mod):
                setattr(target, f, (getattr(target, f) - 1) % n)
                setattr(bir, f, (getattr(bir, f) - 1) % n)
            queue.append(a_addr if any(getattr(bir, f) != 0 for f in tested_fields(mod)) else nxt)
        elif op in (SEQ, SNE):
            if mod == I:
                equal = air.same(bir)
            else:
                equal = all(getattr(air, src) == getattr(bir, dst) for src, dst in pairs(mod))
            skip = equal if op == SEQ else not equal
            queue.append((pc + 2) % n if skip else nxt)
        elif op == SLT:
            less = all(getattr(air, src) < getattr(bir, dst) for src, dst in pairs(mod))
            queue.append((pc + 2) % n if less else nxt)
        elif op == SPL:
            queue.append(nxt)
            if len(queue) < self.max_processes:
                queue.append(a_addr)
        elif op == NOP:
            queue.append(nxt)
        elif op == LDP:
            src, dst = pairs(mod)[0] if mod in (A, B, AB, BA) else ("b", "b")
            index = getattr(air, src) % self.pspace_size
            setattr(target, dst, side.result if index == 0 else side.pspace[index])
            queue.append(nxt)
        elif op == STP:
            src, dst = pairs(mod)[0] if mod in (A, B, AB, BA) else ("b", "b")
            index = getattr(bir, dst) % self.pspace_size
            value = getattr(air, src)
            if index == 0:
                side.result = value
            else:
                side.pspace[index] = value
            queue.append(nxt)
        return op * 8 + mod


def play_pairing(params, wa, wb, pairing):
    n, cycles, max_processes, pspace_size, rounds, min_distance, fixed, position, seed = params
    model = Model(n, max_processes, pspace_size)
    sides = [Side(), Side()]
    sides[0].pspace = [0] * pspace_size
    shared = wa.pin is not None and wa.pin == wb.pin
    sides[1].pspace = sides[0].pspace if shared else [0] * pspace_size
    for s in sides:
        s.result = n - 1
    placements = Placements(seed, pairing)
    out = []
    for r in range(rounds):
        d = position if fixed else placements.draw(min_distance, n - min_distance)
        model.core = [Cell() for _ in range(n)]
        for base, w, s in ((0, wa, sides[0]), (d, wb, sides[1])):
            for k, cell in enumerate(w.cells):
                model.core[(base + k) % n] = cell.copy()
            s.queue = collections.deque([(base + w.start) % n])
        order = [0, 1] if r % 2 == 0 else [1, 0]
        codes = [[], []]
        winner = -1
        for _ in range(cycles):
            for k in order:
                codes[k].append(model.step(sides[k]))
                if not sides[k].queue:
                    winner = 1 - k
                    break
            if winner != -1:
                break
        for k in (0, 1):
            alive = 2 if winner == -1 else (1 if winner == k else 0)
            sides[k].result = alive % n
        out.append((winner, codes))
    return out


def random_warrior(rng, n, max_length, pin_choices):
    length = rng.randint(1, max_length)
    cells = []
    for _ in range(length):
        # Few DATs and mostly short offsets, so that warriors live long enough to meet.
        op = rng.choice(range(18)) if rng.random() < 0.3 else rng.choice([MOV, SPL, DJN, JMP, ADD, SEQ, JMN, LDP, STP])
        small = lambda: rng.randint(-length, length) % n if rng.random() < 0.8 else rng.randrange(n)
        cells.append(Cell(op, rng.randrange(7), rng.randrange(8), rng.randrange(8), small(), small()))
    if length > 1 and rng.random() < 0.7:
        # A loop back to the first cell keeps most warriors alive past their last line.
        cells[-1] = Cell(rng.choice([JMP, JMN, DJN, SPL]), rng.randrange(7), DIRECT, rng.randrange(8),
                         (1 - length) % n, rng.randint(-length, length) % n)
    pin = rng.choice(pin_choices)
    return Warrior(cells, rng.randrange(length), pin)


def random_case(rng):
    n = rng.choice([rng.randint(2, 12), rng.randint(8, 80), rng.randint(40, 400)])
    max_length = rng.randint(1, max(1, min(10, n // 2)))
    min_distance = rng.randint(max_length, max(max_length, n // 2))
    if min_distance > n // 2:
        n = 2 * min_distance
    cycles = rng.choice([rng.randint(1, 20), rng.randint(20, 300)])
    max_processes = rng.choice([1, 2, 3, rng.randint(1, 64)])
    pspace_size = rng.randint(1, n)
    rounds = rng.randint(1, 4)
    fixed = rng.random() < 0.5
    position = rng.randint(min_distance, n - min_distance)
    seed = rng.getrandbits(64) if rng.random() < 0.5 else rng.randint(0, 5)
    pins = [None, None, 1, 2]
    params = (n, cycles, max_processes, pspace_size, rounds, min_distance, int(fixed), position, seed)
    return params, random_warrior(rng, n, max_length, pins), random_warrior(rng, n, max_length, pins)


def encode(params, wa, wb):
    words = [str(v) for v in params]
    for w in (wa, wb):
        words += [str(len(w.cells)), str(w.start), str(int(w.pin is not None)), str(w.pin or 0)]
        for c in w.cells:
            words += [str(c.op << 9 | c.mod << 6 | c.bm << 3 | c.am), str(c.a), str(c.b)]
    return " ".join(words)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--driver", required=True)
    parser.add_argument("--cases", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    cases = [random_case(rng) for _ in range(args.cases)]
    text = "\n".join(encode(*c) for c in cases) + "\n"
    run = subprocess.run([args.driver], input=text, capture_output=True, text=True, check=False)
    if run.returncode != 0:
        print("driver failed with status %d: %s" % (run.returncode, run.stderr), file=sys.stderr)
        return 1
    lines = run.stdout.splitlines()
    position = 0
    rounds_total = instructions = 0
    for index, (params, wa, wb) in enumerate(cases):
        rounds = play_pairing(params, wa, wb, index)
        wanted = []
        for r, (winner, codes) in enumerate(rounds):
            wanted.append("%d %d %d %s %s" % (index, r, winner,
                                              "".join("%02x" % c for c in codes[0]) or "-",
                                              "".join("%02x" % c for c in codes[1]) or "-"))
            rounds_total += 1
            instructions += len(codes[0]) + len(codes[1])
        winners = [winner for winner, _ in rounds]
        wanted.append("%d tally %d %d %d %d" % (index, winners.count(0), winners.count(1), winners.count(-1),
                                                sum(len(codes[0]) + len(codes[1]) for _, codes in rounds)))
        # The same rounds played without a trace.
        for r, (winner, codes) in enumerate(rounds):
            wanted.append("%d %d untraced %d %d" % (index, r, winner, len(codes[0]) + len(codes[1])))
        for want in wanted:
            got = lines[position] if position < len(lines) else "<nothing>"
            if got != want:
                print("case %d differs\n params %s\n input %s\n model  %s\n driver %s"
                      % (index, params, encode(params, wa, wb), want, got), file=sys.stderr)
                return 1
            position += 1
    if position != len(lines):
        print("the driver printed %d lines more than the model" % (len(lines) - position), file=sys.stderr)
        return 1
    print("%d pairings, %d rounds, %d instructions agree" % (len(cases), rounds_total, instructions))
    return 0


if __name__ == "__main__":
    sys.exit(main())
