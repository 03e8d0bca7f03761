#!/usr/bin/env python3
"""The emulator's web console in a real browser (headless Chromium through chromedriver).

Starts vesk-emulator on a free loopback port, loads /_emulator/ui, sends analytics events to the
emulator and sees them in the request table, the event table and the counts by type; sets a fault
from the page's editor and sees the next request fail with its status, and the one after it pass;
chooses the consent scenario and sees a choice sent to the consent service on record; resets from
the page. Everything stays on 127.0.0.1, the whole run is bounded in time, and the
emulator and the browser are stopped whatever happens.

  console_browser_test.py --emulator PATH --tmp DIR

Screenshots of each stage go to DIR/screenshots. A missing browser, driver or selenium fails the
test (scripts/setup installs them); it never skips.
"""

import argparse
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request
import uuid

kWholeRunSeconds = 55  # the run is cut off past this, whatever it waits on
kWaitSeconds = 15  # for one thing to show in the page
kChromium = ["/usr/bin/chromium", "/usr/lib/chromium/chromium"]
kDriver = ["/usr/bin/chromedriver", "/usr/lib/chromium/chromedriver"]


class Failure(Exception):
    pass


def find_program(candidates, name):
    for path in candidates:
        if os.access(path, os.X_OK):
            return path
    found = shutil.which(name)
    if not found:
        raise Failure(f"{name} is not installed (scripts/setup installs chromium and chromium-driver)")
    return found


def read_line(stream, deadline):
    """One line of the emulator's output, waiting at most until the deadline."""
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0:
            raise Failure(f"the emulator printed no full line in time (so far: {line!r})")
        ready, _, _ = select.select([stream], [], [], left)
        if ready:
            chunk = os.read(stream.fileno(), 1)
            if not chunk:
                raise Failure(f"the emulator ended its output early (so far: {line!r})")
            line += chunk
    return line.decode().rstrip("\n")


def http(method, url, body=None, headers=None):
    """(status, parsed or raw body) of one request; an error status is an answer, not an exception."""
    request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            status, data = response.status, response.read()
    except urllib.error.HTTPError as error:
        status, data = error.code, error.read()
    try:
        return status, json.loads(data) if data else None
    except ValueError:
        return status, data


class Emulator:
    def __init__(self, binary, tmp):
        data = os.path.join(tmp, "data")
        scenario = os.path.join(tmp, "scenario.json")
        os.makedirs(data, exist_ok=True)
        with open(scenario, "w") as f:
            # Plain records, so the test needs no cipher of its own.
            json.dump({"plain_bodies": True}, f)
        self.process = subprocess.Popen(
            [binary, "--port", "0", "--data", data, "--scenario", scenario],
            stdout=subprocess.PIPE, stderr=open(os.path.join(tmp, "emulator.log"), "wb"))
        deadline = time.monotonic() + 10
        first = read_line(self.process.stdout, deadline)
        match = re.fullmatch(r"vesk-emulator listening on (http://127\.0\.0\.1:\d+)", first)
        if not match:
            raise Failure(f"unexpected first line from the emulator: {first!r}")
        self.base = match.group(1)
        second = read_line(self.process.stdout, deadline)
        match = re.fullmatch(r"vesk-emulator admin token: ([0-9a-f]+)", second)
        if not match:
            raise Failure(f"unexpected second line from the emulator: {second!r}")
        self.token = match.group(1)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=5)

    def admin(self, route):
        status, body = http("GET", self.base + "/_emulator/" + route)
        if status != 200:
            raise Failure(f"GET /_emulator/{route}: {status} {body}")
        return body


def start_browser(tmp):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        raise Failure(f"python3-selenium is not installed (scripts/setup installs it): {error}")
    options = webdriver.ChromeOptions()
    options.binary_location = find_program(kChromium, "chromium")
    for flag in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1400,1200", "--no-first-run", "--no-default-browser-check",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-default-apps", "--disable-extensions", "--disable-domain-reliability",
                 "--disable-client-side-phishing-detection", "--no-proxy-server",
                 # Nothing but loopback resolves: the browser reaches no other host.
                 "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                 "--user-data-dir=" + os.path.join(tmp, "chromium-profile")]:
        options.add_argument(flag)
    service = Service(executable_path=find_program(kDriver, "chromedriver"),
                      log_path=os.path.join(tmp, "chromedriver.log"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(kWaitSeconds)
    driver.set_script_timeout(kWaitSeconds)
    return driver


class Page:
    """The console as a person uses it: what it shows, and its buttons and editors."""

    def __init__(self, driver, shots):
        from selenium.webdriver.common.by import By
        from selenium.common.exceptions import StaleElementReferenceException
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver = driver
        self.by = By
        # The page redraws its tables as it polls: an element gone meanwhile is looked up again.
        self.wait = WebDriverWait(driver, kWaitSeconds, poll_frequency=0.1,
                                  ignored_exceptions=[StaleElementReferenceException])
        self.shots = shots
        os.makedirs(shots, exist_ok=True)

    def until(self, what, check):
        from selenium.common.exceptions import TimeoutException
        try:
            return self.wait.until(lambda _: check())
        except TimeoutException:
            self.shot("failed")
            said = self.driver.execute_script(
                "return [...document.querySelectorAll('#notice, .status')].map(e => e.textContent)"
                ".filter(t => t).join(' | ')")
            raise Failure(f"the page did not show {what} within {kWaitSeconds} s (it says: {said or 'nothing'})")

    def find(self, css):
        return self.driver.find_element(self.by.CSS_SELECTOR, css)

    def texts(self, css):
        return [e.text for e in self.driver.find_elements(self.by.CSS_SELECTOR, css) if e.is_displayed()]

    def request_rows(self):
        """The request table as shown: [endpoint, status, outcome, record text] per row, newest first."""
        return self.driver.execute_script("""
            return [...document.querySelectorAll("#requests tbody tr")].filter(tr => !tr.hidden)
                .map(tr => [...tr.cells].slice(3).map(td => td.textContent));""")

    def event_rows(self):
        """The event table as shown: [type, event id] per row."""
        return self.driver.execute_script("""
            return [...document.querySelectorAll("#events tbody tr")]
                .map(tr => [tr.cells[1].textContent, tr.cells[2].textContent]);""")

    def counts(self):
        """The counts by type as shown: "label count" per chip, sorted."""
        return sorted(self.driver.execute_script("""
            return [...document.querySelectorAll("#event-counts .count")]
                .map(c => c.querySelector(".label").textContent + " " + c.querySelector("b").textContent);"""))

    def type_into(self, css, text):
        field = self.find(css)
        field.clear()
        field.send_keys(text)

    def shot(self, name):
        self.driver.save_screenshot(os.path.join(self.shots, name + ".png"))


def send_event(emulator, path, record):
    """An analytics event as the SDK's form worker sends it: the record in the multipart field data."""
    boundary = "----pinwood" + uuid.uuid4().hex
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"data\"\r\n\r\n"
            f"{json.dumps(record)}\r\n--{boundary}--\r\n").encode()
    return http("POST", emulator.base + path, body, {
        "Content-Type": f"multipart/form-data; boundary={boundary}",
        "X-Vesk-Agent": "com.pinwood.test 1.0 Android pinwood",
    })


def run(args):
    tmp = os.path.abspath(args.tmp)
    shutil.rmtree(tmp, ignore_errors=True)
    os.makedirs(tmp)
    emulator = driver = None
    try:
        emulator = Emulator(args.emulator, tmp)
        analytics = emulator.admin("status")["services"]["analytics"]
        contract = emulator.admin("contract")["endpoints"]["Analytics"]
        if analytics is None or contract.get("sample") is None:
            raise Failure("the emulator serves no analytics endpoint with a sample record")
        path = analytics + "/v3"

        def event(event_type):
            record = dict(contract["sample"])
            record["event_id"] = uuid.uuid4().hex
            record["event_type"] = event_type
            return record

        driver = start_browser(tmp)
        page = Page(driver, os.path.join(tmp, "screenshots"))
        driver.get(emulator.base + "/_emulator/ui")
        page.until("its connection as live", lambda: page.find("#connection").text == "live")
        if page.find("#address").text != emulator.base:
            raise Failure(f"the header shows {page.find('#address').text!r}, not {emulator.base}")
        shown_token = page.find('meta[name="emulator-token"]').get_attribute("content")
        if shown_token != emulator.token:
            raise Failure("the page does not hold the token the emulator printed")
        page.shot("1-empty")

        # A request as it arrives: its endpoint, status, outcome and decrypted record.
        first = event("level_start")
        status, answer = send_event(emulator, path, first)
        if status != 200:
            raise Failure(f"the first event was not served: {status} {answer}")
        row = page.until("the first event's request", lambda: next(
            (r for r in page.request_rows() if first["event_id"] in r[3]), None))
        if row[:3] != ["Analytics", "200", "answered"]:
            raise Failure(f"the first event's row shows {row[:3]}")

        second, third = event("level_start"), event("purchase")
        for record in (second, third):
            status, answer = send_event(emulator, path, record)
            if status != 200:
                raise Failure(f"an event was not served: {status} {answer}")

        # The stored events: counted by type, filtered by type, searched.
        page.until("the counts by type", lambda: page.counts() == ["all 3", "level_start 2", "purchase 1"])
        page.until("three stored events", lambda: len(page.event_rows()) == 3)
        # A row opens to the whole log entry: the decrypted record and the answer it got.
        page.driver.execute_script("document.querySelector('#requests tbody tr:last-child').click()")
        detail = page.until("the first request's entry", lambda: (lambda t: t if first["event_id"] in t else None)(
            page.find("#request-detail").text))
        if '"request": {' not in detail or '"answer"' not in detail:
            raise Failure(f"the request's entry shows no record or answer: {detail[:400]}")
        page.shot("2-requests-and-events")
        from selenium.webdriver.support.ui import Select
        Select(page.find("#events-type")).select_by_value("level_start")
        page.until("only the level_start events", lambda: sorted(page.event_rows()) == sorted(
            [["level_start", first["event_id"]], ["level_start", second["event_id"]]]))
        page.type_into("#events-search", second["event_id"])
        page.until("the one event searched for",
                   lambda: page.event_rows() == [["level_start", second["event_id"]]])
        page.find("#events-search").clear()
        Select(page.find("#events-type")).select_by_value("")

        # A fault set from the page: the next request fails with its status, the one after passes.
        page.until("the faults editor loaded", lambda: page.find("#faults-editor").get_attribute("value") != "")
        page.type_into("#faults-editor", '{"Analytics": {"fail_next": 1, "status": 503}}')
        page.find("#faults-apply").click()
        page.until("the fault applied", lambda: page.find("#faults-status").text.startswith("applied"))
        applied = emulator.admin("faults")
        if applied.get("Analytics", {}).get("fail_next") != 1:
            raise Failure(f"the emulator's faults after apply: {applied}")
        shown = len(page.request_rows())
        status, _ = send_event(emulator, path, event("level_end"))
        if status != 503:
            raise Failure(f"the request after the fault answered {status}, not 503")
        # A request the fault answers is never read, so its row has no record: it is the newest row.
        rows = page.until("the failed request", lambda: (lambda r: r if len(r) > shown else None)(
            page.request_rows()))
        if rows[0][:3] != ["Analytics", "503", "fault"]:
            raise Failure(f"the failed request's row shows {rows[0][:3]}")
        passing = event("level_end")
        status, _ = send_event(emulator, path, passing)
        if status != 200:
            raise Failure(f"the request after the one failure answered {status}, not 200")
        page.until("the request after the fault",
                   lambda: any(passing["event_id"] in r[3] and r[1] == "200" for r in page.request_rows()))
        page.find("#faults-reload").click()
        page.find("#answers-panel").location_once_scrolled_into_view
        page.shot("3-fault")

        # An answer edited in the page is what the endpoint answers next.
        remote_config = emulator.admin("status")["services"]["remote_config"]
        page.until("the answers editor loaded", lambda: page.find("#answers-editor").get_attribute("value") != "")
        page.type_into("#answers-editor", '{"RemoteConfig": {"console_probe": "set in the page"}}')
        page.find("#answers-apply").click()
        page.until("the answer applied", lambda: page.find("#answers-status").text.startswith("applied"))
        status, answer = http("POST", emulator.base + remote_config + "/fetch", b"{}",
                              {"Content-Type": "application/json"})
        if status != 200 or not isinstance(answer, dict) or answer.get("console_probe") != "set in the page":
            raise Failure(f"the remote config after the edit answered {status} {answer}")

        # A bad edit is refused in the page, and the emulator keeps what it had.
        before = emulator.admin("faults")
        page.type_into("#faults-editor", '{"Analytics": {"fail_next": "many"}}')
        page.find("#faults-apply").click()
        page.until("the refusal of a bad fault", lambda: "fail_next" in page.find("#faults-status").text)
        if emulator.admin("faults") != before:
            raise Failure(f"a refused edit changed the faults: {emulator.admin('faults')}")
        page.shot("4-refused-edit")

        # The consent scenario chosen in the page is the emulator's, and a choice a client sends
        # to the consent service shows in the page as on record.
        consent_service = emulator.admin("status")["services"]["consent"]
        page.find("#consent-panel").location_once_scrolled_into_view
        page.until("the consent scenarios", lambda: len(page.driver.find_elements(
            page.by.CSS_SELECTOR, "#consent-scenario option")) == 5)
        Select(page.find("#consent-scenario")).select_by_value("needs_consent")
        Select(page.find("#consent-language")).select_by_value("zh")
        page.find("#consent-apply").click()
        page.until("the consent scenario applied", lambda: page.find("#consent-status").text.startswith("applied"))
        state = emulator.admin("consent")
        if (state["scenario"], state["language"], state["recorded"]) != ("needs_consent", "zh", None):
            raise Failure(f"the consent state after apply: {state}")
        choice = dict(emulator.admin("contract")["endpoints"]["GDPRSetConsent"]["sample"], ac=False)
        status, _ = http("POST", emulator.base + consent_service + "/s", json.dumps(choice).encode(), {
            "Content-Type": "text/plain", "X-Vesk-Agent": "com.pinwood.test 1.0 Android pinwood"})
        if status != 200:
            raise Failure(f"the consent choice was not served: {status}")
        page.until("the refusal on record", lambda: page.find("#consent-recorded").text.startswith(
            "on record: ads refused"))
        page.shot("5-consent")

        # Reset, pressed twice: the log, the events and the faults are back to the start.
        page.find("#reset").click()
        page.find("#reset").click()
        page.until("an empty request table and no events",
                   lambda: not page.request_rows() and page.counts() == ["all 0"])
        if emulator.admin("faults"):
            raise Failure(f"faults left after reset: {emulator.admin('faults')}")
        page.until("the consent scenario back to the start",
                   lambda: page.find("#consent-scenario").get_attribute("value") == "not_needed")
        driver.execute_script("window.scrollTo(0, 0)")
        page.shot("6-reset")
        print("console_browser_test: the console showed and did all it should")
        return 0
    finally:
        if driver is not None:
            try:
                driver.quit()
            except Exception as error:  # the browser is gone already: nothing left to stop
                print(f"console_browser_test: stopping the browser: {error}", file=sys.stderr)
        if emulator is not None:
            emulator.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--tmp", required=True)
    args = parser.parse_args()

    def out_of_time(signum, frame):
        raise Failure(f"the run took longer than {kWholeRunSeconds} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(kWholeRunSeconds)
    try:
        return run(args)
    except Failure as failure:
        print(f"console_browser_test: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)


if __name__ == "__main__":
    sys.exit(main())
