// The bus as the bridge reports it, kept live through a WebSocket. The token to switch lives in
// this page's memory only and goes in a header.
"use strict";

const PORTS = ["P0", "P1", "P2", "P4", "P5"];
// The bridge sends the figures every second: this long without a word and it is gone.
const SILENCE_MS = 4000;
const RETRY_MS = 2000;

let token = "";
let socket = null;
let watchdog = null;
let lastBus = null;
let goneAt = null;
const cards = new Map();

const $ = (id) => document.getElementById(id);

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function clock(ms) {
  return new Date(ms).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

function age(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  if (s < 90) return s + " s";
  if (s < 5400) return Math.round(s / 60) + " min";
  if (s < 172800) return Math.round(s / 3600) + " h";
  return Math.round(s / 86400) + " days";
}

function setLink(kind, text) {
  const link = $("link");
  link.className = "link " + kind;
  link.textContent = text;
  document.body.classList.toggle("gone", kind === "gone");
}

function makeCard(m) {
  const card = el("section", "card");
  card.id = "module-" + m.id;
  const h = el("h2");
  h.append(el("span", "id", m.id), el("span", "name"), el("span", "badge"));
  const facts = el("dl");
  const fields = {};
  for (const [key, label] of [["bios", "BIOS"], ["status", "Status"], ["rate", "Rate"], ["polls", "Polls kept"],
                              ["reply", "Last reply"], ["missed", "Missed polls"], ["dropped", "Thrown away"]]) {
    const dd = el("dd");
    dd.dataset.field = key;
    facts.append(el("dt", "", label), dd);
    fields[key] = dd;
  }
  const ports = el("div", "ports");
  const lines = [];
  for (let p = 0; p < PORTS.length; ++p) {
    const row = el("div", "port");
    row.append(el("b", "", PORTS[p]));
    for (let b = 0; b < 8; ++b) {
      const slot = el("span");
      row.append(slot);
      lines.push(slot);
    }
    ports.append(row);
  }
  card.append(h, facts, ports);
  $("modules").append(card);
  const entry = { card, h, fields, lines, shapes: [] };
  cards.set(m.id, entry);
  return entry;
}

// One line as an LED: a button while outputs may be switched, else a plain mark.
function renderLine(entry, m, line, index) {
  const switchable = token !== "" && m.online && line.output;
  let node = entry.lines[index];
  const want = switchable ? "switch" : "mark";
  if (node.dataset.kind !== want) {
    const fresh = el(switchable ? "button" : "span", "line");
    if (switchable) {
      fresh.type = "button";
      fresh.addEventListener("click", () => toggle(m.id, line.line, fresh));
    }
    fresh.dataset.kind = want;
    fresh.append(el("span", "led"), el("span", "num"), el("span", "tag"));
    node.replaceWith(fresh);
    entry.lines[index] = node = fresh;
  }
  const number = String(line.line).padStart(2, "0");
  node.id = "m" + m.id + "-l" + number;
  node.dataset.level = line.level;
  node.dataset.output = line.output;
  const dir = line.output ? "out" : "in";
  node.children[0].className = "led " + dir + (line.level === 0 ? " lo" : " hi");
  node.children[1].textContent = number + (line.output ? " O" : " I");
  node.children[2].textContent = line.tag || "";
  const what = (line.tag ? line.tag + ": " : "") + (line.output ? "output" : "input") + " " + number +
               " at " + line.level;
  node.title = switchable ? what + " (switch to " + (1 - line.level) + ")" : what;
  node.setAttribute("aria-label", node.title);
}

function render(bus) {
  lastBus = bus;
  const skew = Date.now() - bus.now;
  document.title = bus.bus + " - telvora-bridge";
  $("bus").textContent = bus.bus;
  $("port").textContent = bus.port + (bus.portUp ? "" : " (not open)");
  const b = bus.broker;
  if (!b.configured) {
    $("broker").textContent = "none (no MQTT)";
  } else {
    const since = b.since ? " since " + clock(b.since + skew) : "";
    $("broker").textContent = b.host + ": " + (b.connected ? "connected" : "not connected") + since +
                              ", " + b.reconnects + " reconnect" + (b.reconnects === 1 ? "" : "s");
  }
  $("unlock").hidden = !bus.switching || token !== "";
  $("unlocked").hidden = token === "";
  for (const m of bus.modules) {
    const entry = cards.get(m.id) || makeCard(m);
    entry.card.classList.toggle("offline", !m.online);
    entry.h.children[1].textContent = m.name || "";
    const badge = entry.h.children[2];
    badge.className = "badge " + (m.online ? "online" : "offline");
    badge.textContent = (m.online ? "online" : "offline") + (m.since ? " since " + clock(m.since + skew) : "");
    const f = entry.fields;
    f.bios.textContent = m.bios ? m.bios + " " + m.version : "–";
    f.status.textContent = m.status || "–";
    f.rate.textContent = m.rate + " bit/s";
    const asked = 1000 / bus.pollMs;
    f.polls.textContent = m.online ? m.pollRate.toFixed(1) + " /s of " + asked.toFixed(1) + " /s" : "–";
    f.reply.textContent = m.lastReplyAt ? age(bus.now - m.lastReplyAt) + " ago, took " + m.lastReplyMs.toFixed(1) + " ms"
                                        : "none yet";
    f.missed.textContent = m.missedPolls + " of " + m.polls;
    f.dropped.textContent = m.droppedFrames + " frame" + (m.droppedFrames === 1 ? "" : "s");
    m.lines.forEach((line, i) => renderLine(entry, m, line, i));
  }
}

async function toggle(id, line, node) {
  if (node.classList.contains("pending")) return;
  const level = Number(node.dataset.level) === 0 ? 1 : 0;
  node.classList.add("pending");
  try {
    const reply = await fetch("api/switch", {
      method: "POST",
      headers: { "Authorization": "Bearer " + token, "Content-Type": "application/json" },
      body: JSON.stringify({ module: id, line: line, level: level }),
      cache: "no-store",
    });
    const body = await reply.json().catch(() => ({}));
    if (reply.status === 401) {
      lock("The bridge refused the token.");
    } else if (!reply.ok) {
      $("link").textContent = "Switch not done: " + (body.error || reply.statusText);
    } else if (lastBus) {
      // The level the module reports, until the next update says the same.
      const m = lastBus.modules.find((x) => x.id === id);
      if (m) m.lines[line - 1].level = body.level;
      render(lastBus);
    }
  } catch (e) {
    $("link").textContent = "Switch not sent: the bridge does not answer.";
  } finally {
    node.classList.remove("pending");
  }
}

function lock(note) {
  token = "";
  $("token").value = "";
  $("unlock-note").textContent = note || "";
  if (lastBus) render(lastBus);
}

async function unlock(event) {
  event.preventDefault();
  const candidate = $("token").value;
  $("unlock-note").textContent = "";
  try {
    const reply = await fetch("api/access", { headers: { "Authorization": "Bearer " + candidate }, cache: "no-store" });
    if (!reply.ok) {
      lock("Wrong token.");
      return;
    }
    token = candidate;
    $("token").value = "";
    if (lastBus) render(lastBus);
  } catch (e) {
    $("unlock-note").textContent = "The bridge does not answer.";
  }
}

function gone(why) {
  if (goneAt === null) goneAt = Date.now();
  setLink("gone", "The bridge is gone: " + why + " (since " + clock(goneAt) + "). What you see is from then; trying again…");
}

function connect() {
  const url = (location.protocol === "https:" ? "wss://" : "ws://") + location.host +
              location.pathname.replace(/[^/]*$/, "") + "ws";
  const ws = new WebSocket(url);
  socket = ws;
  const feed = () => {
    clearTimeout(watchdog);
    watchdog = setTimeout(() => {
      gone("no word from it for " + SILENCE_MS / 1000 + " s");
      ws.close();
    }, SILENCE_MS);
  };
  ws.onopen = feed;
  ws.onmessage = (event) => {
    feed();
    goneAt = null;
    setLink("live", "Live");
    render(JSON.parse(event.data));
  };
  ws.onclose = () => {
    clearTimeout(watchdog);
    if (socket !== ws) return;
    gone("its connection closed");
    setTimeout(connect, RETRY_MS);
  };
}

$("unlock").addEventListener("submit", unlock);
$("lock").addEventListener("click", () => lock(""));
connect();
