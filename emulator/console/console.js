// The emulator's web console: the request log as it grows, the stored analytics events, the
// answers and faults to edit, the consent service's scenario, and a reset. It talks only to the
// admin API of the emulator that served it; the mutating calls carry the token the emulator wrote
// into the page.
"use strict";

const kAdmin = "/_emulator/";
const kPollMs = 1000;
const kKeptRequests = 1000; // the table keeps the newest; the emulator's log holds the rest
const kEventPage = 200;

const token = document.querySelector('meta[name="emulator-token"]').content;
const $ = (id) => document.getElementById(id);

// ---- Talking to the admin API ----

class AdminError extends Error {}

async function admin(method, route, body) {
  const init = { method, headers: {} };
  if (method !== "GET") {
    init.headers["X-Emulator-Token"] = token;
    if (body !== undefined) {
      init.headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(body);
    }
  }
  let response;
  try {
    response = await fetch(kAdmin + route, init);
  } catch (e) {
    setConnection(false);
    throw new AdminError("the emulator does not answer (" + e.message + ")");
  }
  setConnection(true);
  const text = await response.text();
  let json = null;
  try {
    json = text ? JSON.parse(text) : null;
  } catch (e) {
    json = null;
  }
  if (!response.ok) {
    const reason = (json && (json.error || json.reason)) || text || response.statusText;
    throw new AdminError(method + " " + route + ": " + response.status + " " + reason);
  }
  return { json, headers: response.headers };
}

function setConnection(up) {
  const badge = $("connection");
  badge.textContent = up ? "live" : "no answer";
  badge.className = "connection " + (up ? "up" : "down");
}

function notice(text) {
  const box = $("notice");
  box.textContent = text || "";
  box.hidden = !text;
}

// ---- Small helpers ----

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function clockTime(ms) {
  if (typeof ms !== "number") return "";
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, "0");
  return two(d.getHours()) + ":" + two(d.getMinutes()) + ":" + two(d.getSeconds()) + "." +
         String(d.getMilliseconds()).padStart(3, "0");
}

function statusClass(status) {
  if (status >= 200 && status < 300) return "status-ok";
  if (status >= 400 && status < 500) return "status-warn";
  return "status-bad"; // 5xx, and 0 for a dropped connection
}

function showDetail(pre, row, value) {
  for (const other of row.parentNode.querySelectorAll("tr.selected")) {
    if (other !== row) other.classList.remove("selected");
  }
  const open = !row.classList.contains("selected");
  row.classList.toggle("selected", open);
  pre.hidden = !open;
  pre.textContent = open ? JSON.stringify(value, null, 2) : "";
}

// ---- Header ----

async function refreshStatus() {
  const { json } = await admin("GET", "status");
  $("address").textContent = json.listening || location.origin;
  $("summary").textContent = json.requests + " logged requests · " + json.events + " stored events · contract " +
                             json.contract + " · consent " + json.consent + (json.plain_bodies ? " · plain bodies" : "");
  return json;
}

// ---- Requests ----

const requests = { lastSeq: 0, rows: [] }; // rows: newest first, each {entry, tr, text}

function requestRecordText(entry) {
  if (entry.request !== undefined && entry.request !== null) return JSON.stringify(entry.request);
  if (entry.query) return JSON.stringify(entry.query);
  if (entry.reason) return entry.reason;
  return entry.path || ""; // a request a fault answered is not read: its path is what there is
}

// What a developer looks for first: what came, what went back and why; the transport after it.
const kDetailFirst = ["seq", "endpoint", "outcome", "status", "reason", "violations", "stored", "request", "answer"];

function detailOrder(entry) {
  const ordered = {};
  for (const key of kDetailFirst) {
    if (key in entry) ordered[key] = entry[key];
  }
  return Object.assign(ordered, entry);
}

function requestRow(entry) {
  const tr = el("tr", "fresh");
  tr.dataset.seq = entry.seq;
  tr.dataset.endpoint = entry.endpoint || "";
  tr.dataset.status = entry.status;
  tr.dataset.outcome = entry.outcome || "";
  tr.append(el("td", "num", String(entry.seq)), el("td", "time", clockTime(entry.time_ms)),
            el("td", "", entry.method || ""), el("td", "", entry.endpoint || entry.path || ""));
  const status = el("td", "status " + statusClass(entry.status), entry.status ? String(entry.status) : "none");
  const outcome = el("td");
  outcome.append(el("span", "tag " + (entry.outcome || ""), entry.outcome || ""));
  const record = el("td", "record", requestRecordText(entry));
  record.title = entry.path || "";
  tr.append(status, outcome, record);
  tr.addEventListener("click", () => showDetail($("request-detail"), tr, detailOrder(entry)));
  return tr;
}

function requestMatches(row, filter) {
  return !filter || row.text.includes(filter);
}

function applyRequestFilter() {
  const filter = $("requests-filter").value.trim().toLowerCase();
  for (const row of requests.rows) row.tr.hidden = !requestMatches(row, filter);
  $("requests-empty").hidden = requests.rows.length > 0;
}

function addRequests(entries) {
  const body = $("requests").tBodies[0];
  const filter = $("requests-filter").value.trim().toLowerCase();
  for (const entry of entries) {
    if (typeof entry.seq !== "number" || entry.seq <= requests.lastSeq) continue;
    requests.lastSeq = entry.seq;
    const row = { entry, tr: requestRow(entry) };
    row.text = [entry.endpoint, entry.path, entry.outcome, entry.method, String(entry.status),
                requestRecordText(entry)].join(" ").toLowerCase();
    row.tr.hidden = !requestMatches(row, filter);
    body.insertBefore(row.tr, body.firstChild);
    requests.rows.unshift(row);
  }
  while (requests.rows.length > kKeptRequests) requests.rows.pop().tr.remove();
  $("requests-empty").hidden = requests.rows.length > 0;
}

function clearRequestTable() {
  for (const row of requests.rows) row.tr.remove();
  requests.rows = [];
  $("request-detail").hidden = true;
  $("requests-empty").hidden = false;
}

async function pollRequests(status) {
  // Cleared elsewhere (a reset, another tool): the rows shown are gone from the log too.
  if (status && status.requests === 0 && requests.rows.length > 0) clearRequestTable();
  const { json } = await admin("GET", "requests?since=" + requests.lastSeq);
  if (Array.isArray(json)) addRequests(json);
}

// ---- Events ----

const events = { rows: [], seen: "" };

function renderCounts(counts) {
  const box = $("event-counts");
  box.replaceChildren();
  const total = el("span", "count total");
  total.append(el("span", "label", "all"), el("b", "", String(counts.events)));
  total.title = counts.deliveries + " deliveries, " + counts.repeats + " repeats";
  box.append(total);
  const select = $("events-type");
  const chosen = select.value;
  select.replaceChildren(el("option", "", "every type"));
  select.options[0].value = "";
  const types = Object.keys(counts.by_type || {}).sort();
  for (const type of types) {
    const chip = el("span", "count");
    chip.dataset.type = type;
    chip.append(el("span", "label", type || "(no type)"), el("b", "", String(counts.by_type[type].events)));
    chip.title = counts.by_type[type].deliveries + " deliveries";
    chip.addEventListener("click", () => {
      select.value = type;
      loadEvents();
    });
    box.append(chip);
    const option = el("option", "", type || "(no type)");
    option.value = type;
    select.append(option);
  }
  if (chosen && !types.includes(chosen)) {
    const option = el("option", "", chosen);
    option.value = chosen;
    select.append(option);
  }
  select.value = chosen;
}

function renderEvents() {
  const body = $("events").tBodies[0];
  body.replaceChildren();
  const search = $("events-search").value.trim().toLowerCase();
  let shown = 0;
  for (const row of events.rows) {
    const text = JSON.stringify(row).toLowerCase();
    if (search && !text.includes(search)) continue;
    const tr = el("tr");
    tr.dataset.type = row.event_type;
    tr.append(el("td", "num", String(row.seq)), el("td", "", row.event_type), el("td", "time", row.event_id),
              el("td", "num", String(row.received)), el("td", "time", clockTime(row.first_received_ms)),
              el("td", "record", JSON.stringify(row.event)));
    tr.addEventListener("click", () => showDetail($("event-detail"), tr, row));
    body.append(tr);
    ++shown;
  }
  $("events-empty").hidden = shown > 0;
  $("events-empty").textContent = events.rows.length ? "No event matches." : "No stored events.";
}

async function loadEvents() {
  const type = $("events-type").value;
  let route = "events?limit=" + kEventPage;
  if (type) route += "&event_type=" + encodeURIComponent(type);
  const { json, headers } = await admin("GET", route);
  events.rows = Array.isArray(json) ? json.slice().reverse() : []; // newest first
  renderEvents();
  const total = headers.get("X-Total-Count");
  if (total !== null && Number(total) > events.rows.length) {
    $("events-empty").hidden = false;
    $("events-empty").textContent = "The oldest " + kEventPage + " of " + total + " shown; filter by type to narrow.";
  }
}

async function pollEvents() {
  const { json } = await admin("GET", "events/counts");
  const seen = JSON.stringify(json);
  if (seen === events.seen) return;
  events.seen = seen;
  renderCounts(json);
  await loadEvents();
}

// ---- Faults and answers ----

// An editor of one JSON object; shown as loaded until the developer types in it.
class JsonEditor {
  constructor(name, load, apply) {
    this.area = $(name + "-editor");
    this.status = $(name + "-status");
    this.load = load;
    this.apply = apply;
    this.loaded = {};
    this.dirty = false;
    this.area.addEventListener("input", () => {
      this.dirty = true;
    });
    $(name + "-reload").addEventListener("click", () => this.reload(true));
    $(name + "-apply").addEventListener("click", () => this.submit());
  }

  async reload(force) {
    if (this.dirty && !force) return;
    try {
      this.loaded = await this.load();
      this.area.value = JSON.stringify(this.loaded, null, 2);
      this.dirty = false;
      if (force) this.say("", true);
    } catch (e) {
      this.say(e.message, false);
    }
  }

  say(text, ok) {
    this.status.textContent = text;
    this.status.className = "status " + (ok ? "ok" : "bad");
  }

  async submit() {
    let edited;
    try {
      edited = JSON.parse(this.area.value.trim() || "{}");
    } catch (e) {
      return this.say("not JSON: " + e.message, false);
    }
    if (edited === null || typeof edited !== "object" || Array.isArray(edited)) {
      return this.say("this is a JSON object of names to values", false);
    }
    try {
      await this.apply(edited, this.loaded);
      this.dirty = false;
      await this.reload(false);
      this.say("applied at " + clockTime(Date.now()), true);
    } catch (e) {
      this.say(e.message, false);
    }
  }
}

const faultsEditor = new JsonEditor(
    "faults", async () => (await admin("GET", "faults")).json || {},
    async (edited, loaded) => {
      // One scenario document sets every fault at once (all or none); a key left out is removed.
      const faults = Object.assign({}, edited);
      for (const key of Object.keys(loaded)) {
        if (!(key in edited)) faults[key] = null;
      }
      await admin("POST", "scenario", { faults });
    });

const answersEditor = new JsonEditor(
    "answers", async () => (await admin("GET", "answers")).json || {},
    async (edited) => {
      for (const [endpoint, answer] of Object.entries(edited)) {
        await admin("PUT", "answers/" + encodeURIComponent(endpoint), answer);
      }
    });

// ---- Consent service ----

// The form shows the emulator's consent state until the developer changes it; the line of what is
// on record follows the emulator at every tick.
const consent = { loaded: null, dirty: false };

function consentSay(text, ok) {
  $("consent-status").textContent = text;
  $("consent-status").className = "status " + (ok ? "ok" : "bad");
}

async function loadConsent(force) {
  const { json } = await admin("GET", "consent");
  consent.loaded = json;
  const recorded = json.recorded === null ? "no choice" : json.recorded ? "ads allowed" : "ads refused";
  const overrides = json.answer_overrides.length ?
      " · answers/GDPRGetConsent sets " + json.answer_overrides.join(", ") + " itself" : "";
  $("consent-recorded").textContent = "on record: " + recorded + overrides;
  if (consent.dirty && !force) return;
  const select = $("consent-scenario");
  if (select.options.length !== json.scenarios.length) {
    select.replaceChildren(...json.scenarios.map((name) => {
      const option = el("option", "", name);
      option.value = name;
      return option;
    }));
  }
  select.value = json.scenario;
  $("consent-language").value = json.language;
  $("consent-forced").checked = json.forced;
  consent.dirty = false;
}

// Sends the form; the scenario only when it changed (or `afresh`), since choosing it again
// forgets the choice on record.
async function applyConsent(afresh) {
  const body = { language: $("consent-language").value, forced: $("consent-forced").checked };
  const scenario = $("consent-scenario").value;
  if (afresh || !consent.loaded || scenario !== consent.loaded.scenario) body.scenario = scenario;
  try {
    await admin("PUT", "consent", body);
    consent.dirty = false;
    await loadConsent(true);
    consentSay("applied at " + clockTime(Date.now()), true);
  } catch (e) {
    consentSay(e.message, false);
  }
}

// ---- Buttons ----

let resetArmed = null;

function wireButtons() {
  $("reset").addEventListener("click", async () => {
    const button = $("reset");
    // Two presses: the first asks, the second resets.
    if (!resetArmed) {
      button.textContent = "Press again to reset";
      resetArmed = setTimeout(() => {
        resetArmed = null;
        button.textContent = "Reset";
      }, 4000);
      return;
    }
    clearTimeout(resetArmed);
    resetArmed = null;
    button.textContent = "Reset";
    try {
      await admin("POST", "reset");
      clearRequestTable();
      events.seen = "";
      await Promise.all([faultsEditor.reload(true), answersEditor.reload(true), loadConsent(true)]);
      notice("");
      await tick();
    } catch (e) {
      notice(e.message);
    }
  });
  $("requests-clear").addEventListener("click", async () => {
    try {
      await admin("DELETE", "requests");
      clearRequestTable();
    } catch (e) {
      notice(e.message);
    }
  });
  $("events-clear").addEventListener("click", async () => {
    try {
      await admin("DELETE", "events");
      events.seen = "";
      await pollEvents();
    } catch (e) {
      notice(e.message);
    }
  });
  $("events-refresh").addEventListener("click", () => loadEvents().catch((e) => notice(e.message)));
  $("events-type").addEventListener("change", () => loadEvents().catch((e) => notice(e.message)));
  $("events-search").addEventListener("input", renderEvents);
  $("requests-filter").addEventListener("input", applyRequestFilter);
  for (const id of ["consent-scenario", "consent-language", "consent-forced"]) {
    $(id).addEventListener("change", () => {
      consent.dirty = true;
    });
  }
  $("consent-apply").addEventListener("click", () => applyConsent(false));
  $("consent-afresh").addEventListener("click", () => applyConsent(true));
}

// ---- The live loop ----

let ticking = false;

async function tick() {
  if (ticking) return; // a slow answer: the next tick waits for it instead of piling up
  ticking = true;
  try {
    const status = await refreshStatus();
    if ($("requests-live").checked) await pollRequests(status);
    await pollEvents();
    await loadConsent(false);
    notice("");
  } catch (e) {
    notice(e.message);
  } finally {
    ticking = false;
  }
}

function start() {
  if (!/^[0-9a-f]+$/.test(token)) notice("This page was not served by the emulator: it has no admin token.");
  $("address").textContent = location.origin;
  wireButtons();
  faultsEditor.reload(true);
  answersEditor.reload(true);
  tick();
  setInterval(tick, kPollMs);
}

start();
