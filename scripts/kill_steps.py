"""scripts/kill-test --mode steps: SIGKILL at random moments of every step of the game, against the
emulator, with the checks after each kill and the deliveries after a final clean run. See the
kill-test's own help for what it runs and checks.
"""

import concurrent.futures
import os
import random
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import pinwood_harness as h

# name: levels per run, kill window ("run": anywhere in a run; "chain": within the start-up chain;
# "consent": up to a little past the consent choice), the line that says a killed run got past
# the step in question (a wallpaper bought, the chain half-way, a level played with events
# queued, the consent choice made), emulator set-up
SCENARIOS = {
    "economy": {"levels": 6, "window": "run", "step": "; shop: wallpaper"},
    "startup": {"levels": 1, "window": "chain", "step": "Initializing Analytics"},
    "http-queued": {"levels": 2, "window": "run", "step": "level ", "faults": {"analytics": {"outage": True}}},
    "grpc-queued": {"levels": 3, "window": "run", "step": "level ", "grpc": True,
                    "faults": {"tracker": {"outage": True}}},
    "grpc-offline": {"levels": 3, "window": "run", "step": "level ", "grpc": True, "gate": True},
    "consent": {"levels": 1, "window": "consent", "step": "GDPR Completed.",
                "consent": {"scenario": "needs_consent", "language": "en", "forced": True}},
}


CLEAN_FRAMES = 100000


class Gate:
    """A loopback port that accepts connections while open and refuses them while closed: the
    game's reachability probe target, so the device goes offline when it closes."""

    def __init__(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        self.port = probe.getsockname()[1]
        probe.close()
        self.sock = None
        self.lock = threading.Lock()

    def open(self):
        with self.lock:
            if self.sock:
                return
            sock = socket.socket()
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind(("127.0.0.1", self.port))
            sock.listen(16)
            self.sock = sock
            threading.Thread(target=self._accept, args=(sock,), daemon=True).start()

    def _accept(self, sock):
        while True:
            try:
                conn, _ = sock.accept()
                conn.close()
            except OSError:
                return

    def close(self):
        with self.lock:
            if self.sock:
                try:
                    self.sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self.sock.close()
                self.sock = None


class Run:
    """One game run whose output is read as it comes, each line with its time."""

    def __init__(self, command, on_line=None):
        self.started = time.monotonic()
        self.lines = []
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     errors="replace")
        self.on_line = on_line
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append((time.monotonic() - self.started, line.rstrip("\n")))
            if self.on_line:
                self.on_line(line)

    def first(self, text):
        for t, line in self.lines:
            if text in line:
                return t
        return None

    def wait(self, timeout):
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=5)
        return self.proc.returncode

    def kill(self):
        """SIGKILL now; True when the process was still running."""
        alive = self.proc.poll() is None
        if alive:
            self.proc.send_signal(signal.SIGKILL)
        self.wait(30)
        return alive

    def won_lines(self):
        return sum(1 for _, line in self.lines
                   if line.startswith("level ") and ": pieces " in line and "NOT won" not in line
                   and "not won" not in line)


def progress(values):
    record = values.get("PlayerData")
    if not isinstance(record, dict):
        return None
    return {"levels": record.get("LevelsPassed", 0), "coins": record.get("TotalCoins", 0),
            "wallpapers": set(record.get("ClaimedBackgroundIds") or []),
            "materials": set(record.get("ClaimedThemeIds") or [])}


class Scenario:
    def __init__(self, name, spec, root, kills, seed, deadline):
        self.name, self.spec, self.kills_wanted, self.deadline = name, spec, kills, deadline
        self.rng = random.Random(seed)
        self.dir = os.path.join(root, name)
        self.data = os.path.join(self.dir, "player")
        self.journal = os.path.join(self.dir, "events.journal")
        os.makedirs(self.dir, exist_ok=True)
        self.figures = {"kills": 0, "past step": 0, "ended first": 0, "integrity": 0, "unreadable": 0, "regressions": 0,
                        "purchases": 0, "handed": 0, "stored": 0, "at the kill": 0, "unknown": 0, "clean runs": 0}
        self.problems = []
        self.gate = Gate() if spec.get("gate") else None

    def note(self, text):
        self.problems.append(text)
        print("  %s: %s" % (self.name, text), flush=True)

    def command(self, settings, frames=None):
        run = ["--frames", str(frames)] if frames else ["--autoplay", str(self.spec["levels"])]
        return [os.path.join(h.BIN, "pinwood"), "--headless"] + run + [
            "--data-dir", self.data, "--settings", settings, "--event-journal", self.journal]

    def set_faults(self, emulator, on):
        emulator.admin("DELETE", "faults")
        if on:
            for key, fault in self.spec.get("faults", {}).items():
                emulator.admin("PUT", "faults/" + key, fault)

    def one_run(self, settings, kill_at=None):
        """A run, killed at `kill_at` s when given; (Run, killed)."""
        if self.gate:
            self.gate.open()

            def watch(line):
                if "Initializing Analytics" in line:
                    self.gate.close()  # offline from here on
            run = Run(self.command(settings), watch)
        else:
            run = Run(self.command(settings))
        if kill_at is None:
            run.wait(180)
            return run, False
        end = time.monotonic() + kill_at
        while time.monotonic() < end and run.proc.poll() is None:
            time.sleep(min(0.005, max(0.0, end - time.monotonic())))
        return run, run.kill()

    def check(self, before, run):
        problems, values = h.store_problems(self.data)
        for p in problems:
            if p.startswith("integrity"):
                self.figures["integrity"] += 1
            else:
                self.figures["unreadable"] += 1
            self.note("round %d: %s" % (self.round, p))
        now = progress(values)
        if now is None or before is None:
            return now or before
        back = []
        if now["levels"] < before["levels"]:
            back.append("LevelsPassed %d -> %d" % (before["levels"], now["levels"]))
        if not now["wallpapers"] >= before["wallpapers"]:
            back.append("wallpapers lost: %s" % sorted(before["wallpapers"] - now["wallpapers"]))
        if not now["materials"] >= before["materials"]:
            back.append("materials lost: %s" % sorted(before["materials"] - now["materials"]))
        bought = now["wallpapers"] - before["wallpapers"]
        self.figures["purchases"] += len(bought)
        if now["coins"] < before["coins"] and not bought:
            back.append("coins %d -> %d with no wallpaper bought" % (before["coins"], now["coins"]))
        completed = before["levels"] + run.won_lines()
        if now["levels"] < completed:
            back.append("LevelsPassed %d, but the run had printed %d levels won past %d"
                        % (now["levels"], run.won_lines(), before["levels"]))
        if back:
            self.figures["regressions"] += 1
            self.note("round %d: %s" % (self.round, "; ".join(back)))
        return now

    def window(self, measured):
        kind = self.spec["window"]
        if kind == "chain":
            return measured.get("chain") or measured["run"]
        if kind == "consent":
            return min(measured["run"], (measured.get("consent") or measured["run"]) * 1.5)
        return measured["run"] * 0.95

    def run(self):
        try:
            emulator = h.Emulator(os.path.join(self.dir, "emulator"), h.random_key(), seed=self.rng.randrange(1 << 30))
        except RuntimeError as e:
            self.note(str(e))
            return self
        with emulator:
            if self.spec.get("grpc"):
                emulator.admin("PATCH", "answers/GetGameConfig", {"data": {"server_implementation_protocol": "1"}})
            if self.spec.get("consent"):
                emulator.admin("PUT", "consent", self.spec["consent"])
            more = {}
            if self.gate:
                # The reachability probe goes to the analytics service's address: the gate. In the
                # gRPC protocol nothing else is sent there.
                more["AnalyticsServiceUrl"] = "http://127.0.0.1:%d/analytics" % self.gate.port
            settings = emulator.game_settings(self.dir, more)
            self.set_faults(emulator, True)

            # Two clean runs (with the faults) tell how long a run and its steps last.
            measured = {"run": None}
            for _ in range(2):
                run, _ = self.one_run(settings)
                took = run.lines[-1][0] if run.lines else 1.0
                measured["run"] = took if measured["run"] is None else min(measured["run"], took)
                for key, text in (("chain", "Ads initialized"), ("consent", "GDPR Completed.")):
                    t = run.first(text)
                    if t is not None:
                        measured[key] = t if key not in measured else min(measured[key], t)
            self.measured = measured
            self.round = 0
            state = self.check(None, run)
            window = max(0.05, self.window(measured))
            while self.figures["kills"] < self.kills_wanted and self.round < 3 * self.kills_wanted:
                if time.monotonic() > self.deadline:
                    self.note("stopped at the time limit after %d kills" % self.figures["kills"])
                    break
                self.round += 1
                run, killed = self.one_run(settings, self.rng.uniform(0, window))
                self.figures["kills" if killed else "ended first"] += 1
                if killed and any(self.spec["step"] in line for _, line in run.lines):
                    self.figures["past step"] += 1
                state = self.check(state, run)
                damaged = [n for n in os.listdir(self.data) if n.startswith("prefs.sqlite.damaged-")] \
                    if os.path.isdir(self.data) else []
                if damaged:
                    self.note("round %d: the store was set aside as damaged: %s" % (self.round, damaged))
                    break

            # The faults lifted, online: clean runs until everything handed over is stored, as
            # long as each run delivers more.
            self.set_faults(emulator, False)
            handed, handing, stored, before = {}, {}, set(), None
            while self.figures["clean runs"] < 12:
                self.figures["clean runs"] += 1
                run, _ = self.one_run_online(settings)
                if run.proc.returncode != 0:
                    self.note("a clean run ended with status %s" % run.proc.returncode)
                handed, handing = h.read_journal(self.journal)
                stored = emulator.stored_ids()
                missing = len(set(handed) - stored)
                if missing == 0 or (before is not None and missing >= before):
                    break
                before = missing
            missing = set(handed) - stored
            self.figures["handed"] = len(handed)
            self.figures["stored"] = len(set(handed) & stored)
            # Stored under an id the game never handed over: an event made again under a new id.
            # (One handed over as the kill came, kept before its Send returned, is no stranger.)
            self.figures["unknown"] = len(stored - set(handing))
            self.figures["at the kill"] = len((set(handing) - set(handed)) & stored)
            if missing:
                types = {}
                for i in missing:
                    types[handed[i]] = types.get(handed[i], 0) + 1
                self.note("%d events handed over were never stored: %s" % (len(missing), types))
            if self.figures["unknown"]:
                self.note("%d events stored that were never handed over" % self.figures["unknown"])
        return self

    def one_run_online(self, settings):
        # No bot: the game stands on its level for CLEAN_FRAMES frames (minutes of game time), long
        # enough for the HTTP transport's retry loop, one event every one or two seconds, to send
        # hundreds of waiting events.
        if self.gate:
            self.gate.open()
        run = Run(self.command(settings, CLEAN_FRAMES))
        run.wait(180)
        return run, False


def run(args):
    if shutil.which("sqlite3") is None:
        print("kill-test: the sqlite3 command-line tool is needed")
        return 2
    for tool in ("pinwood", "vesk-emulator"):
        if not os.access(os.path.join(h.BIN, tool), os.X_OK):
            print("kill-test: build/default/bin/%s is missing; build first" % tool)
            return 2
    kills = 1200 if args.kills is None else args.kills
    max_seconds = 1500 if args.max_seconds is None else args.max_seconds
    names = [n for n in (args.scenarios.split(",") if args.scenarios else SCENARIOS) if n]
    for n in names:
        if n not in SCENARIOS:
            print("kill-test: no scenario %s (%s)" % (n, ", ".join(SCENARIOS)))
            return 2
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    root = args.keep or tempfile.mkdtemp(prefix="pinwood-kill-steps-")
    os.makedirs(root, exist_ok=True)
    started = time.monotonic()
    deadline = started + max_seconds
    per = [kills // len(names) + (1 if i < kills % len(names) else 0) for i in range(len(names))]
    print("kill-test: steps, seed %d, %d kills over %s, folder %s" % (seed, kills, ", ".join(names), root),
          flush=True)
    scenarios = [Scenario(n, SCENARIOS[n], root, k, seed + i, deadline) for i, (n, k) in enumerate(zip(names, per))]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        done = list(pool.map(lambda s: s.run(), scenarios))

    columns = ["kills", "past step", "ended first", "integrity", "unreadable", "regressions", "purchases", "handed", "stored",
               "at the kill", "unknown", "clean runs"]
    print()
    print("%-13s %8s " % ("scenario", "window") + " ".join("%11s" % c for c in columns))
    total = {c: 0 for c in columns}
    for s in done:
        window = getattr(s, "measured", None)
        text = "%.2f s" % s.window(window) if window and window.get("run") else "-"
        print("%-13s %8s " % (s.name, text) + " ".join("%11s" % s.figures[c] for c in columns))
        for c in columns:
            total[c] += s.figures[c]
    print("%-13s %8s " % ("all", "") + " ".join("%11s" % total[c] for c in columns))
    failures = sum(len(s.problems) for s in done)
    print("\nkill-test: %d kills, %d problems, %.0f s" % (total["kills"], failures, time.monotonic() - started))
    if not args.keep:
        shutil.rmtree(root, ignore_errors=True)
    return 0 if failures == 0 and total["kills"] >= kills else 1
