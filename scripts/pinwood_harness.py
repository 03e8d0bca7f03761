"""Shared pieces of the fault and kill tools (scripts/fault-matrix, scripts/kill-test): the emulator
as a child process on loopback with its admin API, the game's settings file, headless game runs
that end by themselves, the event journal the game writes with --event-journal, and the checks of
a player's store.

Not a test of its own; imported by the scripts beside it.
"""

import json
import os
import random
import signal
import string
import subprocess
import threading
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build/default/bin")
SHIPPED = "http://127.0.0.1:8787"
SERVICE_URLS = {
    "ConsentServiceUrl": "/consent",
    "ConfigServiceUrl": "/config",
    "AnalyticsServiceUrl": "/analytics",
    "IdentityServiceUrl": "/identity",
    "CrossPromoServiceUrl": "/crosspromo",
    "PredictionServiceUrl": "/prediction",
    "GAServiceUrl": "/ga",
    "RemoteConfigServiceUrl": "/remote-config",
}


def random_key():
    """A payload key: 32 printable ASCII characters, as the settings hold it."""
    alphabet = string.ascii_letters + string.digits + "!#%&()*+,-./:;<=>?@[]^_{|}~"
    return "".join(random.SystemRandom().choice(alphabet) for _ in range(32))


def settings_json(key, base=SHIPPED, more=None):
    """The SDK settings with every service under `base` ("http://127.0.0.1:PORT")."""
    settings = {"TarnGameId": "pinwood", "DebugMode": False, "DevelopmentMode": False,
                "DisableAutoInit": True, "LogLevel": 2, "PayloadKey": key,
                "AndroidBannerAdUnitId": "kill-banner", "AndroidInterstitialAdUnitId": "kill-interstitial",
                "AndroidRewardedVideoAdUnitId": "kill-rewarded"}
    for name, path in SERVICE_URLS.items():
        settings[name] = base + path
    settings.update(more or {})
    return settings


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f, indent=2)
    return path


class Emulator:
    """vesk-emulator on 127.0.0.1 with its data in `data_dir`; stop() (or the with-block) ends it."""

    def __init__(self, data_dir, key, port=0, tracker_port=None, seed=None, binary=None):
        os.makedirs(data_dir, exist_ok=True)
        self.data_dir = data_dir
        self.key = key
        settings = write_json(os.path.join(data_dir, "emulator-settings.json"), settings_json(key))
        command = [binary or os.path.join(BIN, "vesk-emulator"), "--port", str(port), "--data", data_dir,
                   "--settings", settings, "--quiet"]
        if tracker_port is not None:
            command += ["--tracker-port", str(tracker_port)]
        if seed is not None:
            command += ["--seed", str(seed)]
        self.log = open(os.path.join(data_dir, "emulator.log"), "ab")
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log, text=True)
        lines = []
        timer = threading.Timer(20, self.proc.kill)  # a start that hangs is ended
        timer.start()
        try:
            for _ in range(3):
                line = self.proc.stdout.readline()
                if not line:
                    break
                lines.append(line.strip())
        finally:
            timer.cancel()
        if len(lines) < 3 or not lines[0].startswith("vesk-emulator listening on http://127.0.0.1:"):
            self.stop()
            raise RuntimeError("the emulator did not start: %r" % lines)
        self.base = lines[0].rsplit(" ", 1)[1]
        self.port = int(self.base.rsplit(":", 1)[1])
        self.token = lines[1].rsplit(" ", 1)[1]
        # "vesk-emulator tracker listening on 127.0.0.1:PORT (TLS, certificate FILE)"
        words = lines[2].split()
        self.tracker = words[4]
        self.tracker_port = int(self.tracker.rsplit(":", 1)[1])
        self.certificate = lines[2].split("certificate ", 1)[1].rstrip(")")
        # Its stdout is not read again: drain it so the emulator never blocks on a full pipe.
        threading.Thread(target=self.proc.stdout.read, daemon=True).start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()

    def game_settings(self, directory, more=None):
        """Writes the game's settings file for this emulator (tracker trusted) and returns it."""
        extra = {"TrackerAddress": self.tracker, "TrackerRootCertificates": self.certificate}
        extra.update(more or {})
        return write_json(os.path.join(directory, "VeskSettings.json"), settings_json(self.key, self.base, extra))

    def admin(self, method, path, body=None, headers_out=None):
        """Admin API call; the parsed answer (None for an empty one). Raises on a failing status."""
        data = None
        request = urllib.request.Request(self.base + "/_emulator/" + path, method=method)
        request.add_header("Host", "127.0.0.1:%d" % self.port)
        if method != "GET":
            request.add_header("X-Emulator-Token", self.token)
            request.add_header("Content-Type", "application/json")
            data = json.dumps(body if body is not None else {}).encode()
        with urllib.request.urlopen(request, data=data, timeout=30) as answer:
            text = answer.read().decode()
            if headers_out is not None:
                headers_out.update(answer.headers.items())
        return json.loads(text) if text else None

    def events(self):
        """Every stored event row (all pages)."""
        rows, cursor = [], None
        for _ in range(10000):
            headers = {}
            page = self.admin("GET", "events?limit=1000" + ("&cursor=" + cursor if cursor else ""),
                              headers_out=headers)
            rows += page
            cursor = headers.get("X-Next-Cursor")
            if not cursor:
                break
        return rows

    def stored_ids(self):
        return {row["event_id"] for row in self.events()}


def read_journal(path):
    """(taken, handing): {event_id: event_type} of the events the transport took, and of every
    event handed to it, taken or not (a kill can land while one is on its way in), from the lines
    the game wrote with --event-journal. A line cut short by a kill is left out (a whole line is
    one write)."""
    taken, handing = {}, {}
    if not os.path.exists(path):
        return taken, handing
    with open(path) as f:
        for line in f:
            if not line.endswith("\n"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or not fields[0]:
                continue
            handing[fields[0]] = fields[1]
            if fields[2] == "taken":
                taken[fields[0]] = fields[1]
    return taken, handing


def run_game(args, timeout, binary=None):
    """Runs the game to its end (killed after `timeout` s). (exit status or None on time-out,
    output, seconds)."""
    command = [binary or os.path.join(BIN, "pinwood"), "--headless"] + args
    started = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace")
    try:
        output, _ = proc.communicate(timeout=timeout)
        status = proc.returncode
    except subprocess.TimeoutExpired:
        proc.kill()
        output, _ = proc.communicate()
        status = None
    return status, output, time.monotonic() - started


def sqlite(path, sql):
    out = subprocess.run(["sqlite3", "-readonly", path, sql], capture_output=True, text=True, timeout=30)
    return out.returncode, out.stdout, out.stderr


def store_problems(data_dir, records=("PlayerData", "GameConfig", "Vesk.EventData", "Vesk.EventData.gRPC",
                                      "Vesk.AnalyticsUserData")):
    """(problems, {key: parsed value}) of the player's store: integrity_check, and each record
    present parses as JSON. No store yet: no problems."""
    path = os.path.join(data_dir, "prefs.sqlite")
    if not os.path.exists(path):
        return [], {}
    try:
        code, out, err = sqlite(path, "PRAGMA integrity_check;")
    except subprocess.TimeoutExpired:
        return ["integrity_check timed out"], {}
    if code != 0 or out.strip() != "ok":
        return ["integrity_check: " + (out.strip() or err.strip())], {}
    problems, values = [], {}
    for key in records:
        code, out, err = sqlite(path, "SELECT value FROM prefs WHERE key = '%s';" % key)
        if code != 0:
            problems.append("%s can't be read: %s" % (key, err.strip()))
            continue
        if not out:
            continue  # not written yet
        text = out[:-1] if out.endswith("\n") else out
        try:
            values[key] = json.loads(text)
        except ValueError as e:
            problems.append("%s does not parse: %s" % (key, e))
    return problems, values
