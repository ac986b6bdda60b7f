// The demo back office: calls the program's local endpoint the way the real
// back office does and shows each answer as it came.
"use strict";

let endpoint = "";
let socket = null;

const $ = (id) => document.getElementById(id);

// Shows one answer: the status line, then the body as text.
function show(id, status, body) {
  const out = $(id);
  const ok = typeof status === "number" && status < 400;
  out.textContent = (typeof status === "number" ? "HTTP " + status : status) +
    "\n" + (body === "" ? "(empty body)" : body);
  out.className = out.className.replace(/\b(ok|bad)\b/g, "").trim() + (ok ? " ok" : " bad");
  out.dataset.status = String(status);
}

// Form-encoded POST (or GET without a body) to the program; never throws.
async function call(id, path, fields, button) {
  if (button) button.disabled = true;
  try {
    const options = fields ? {method: "POST", body: new URLSearchParams(fields)} : {method: "GET"};
    const answer = await fetch(endpoint + path, options);
    let body = await answer.text();
    if (path === "/config" || path === "/status") body = pretty(body);
    show(id, answer.status, body);
    $("trust-hint").hidden = true;
  } catch (error) {
    show(id, "no answer", String(error));
    $("trust-hint").hidden = false;
  } finally {
    if (button) button.disabled = false;
  }
}

function pretty(text) {
  try {
    return JSON.stringify(JSON.parse(text), null, 1);
  } catch (error) {
    return text;
  }
}

// The browser channel: reconnects while the page is open.
function connectChannel() {
  const state = $("ws-state");
  socket = new WebSocket(endpoint.replace(/^https:/, "wss:") + "/ws");
  socket.onopen = () => {
    state.textContent = "connected";
    state.classList.add("connected");
  };
  socket.onmessage = (event) => {
    const item = document.createElement("li");
    item.textContent = new Date().toLocaleTimeString() + "  " + event.data;
    $("ws-messages").appendChild(item);
    item.scrollIntoView({block: "nearest"});
  };
  socket.onclose = () => {
    state.textContent = "not connected (retrying)";
    state.classList.remove("connected");
    setTimeout(connectChannel, 2000);
  };
}

function fill(list, items, text) {
  const target = $(list);
  const wasAtEnd = target.scrollTop + target.clientHeight >= target.scrollHeight - 4;
  target.replaceChildren(...items.map((entry) => {
    const item = document.createElement("li");
    item.textContent = text(entry);
    return item;
  }));
  if (wasAtEnd) target.scrollTop = target.scrollHeight;
}

function journalLine(entry) {
  const details = Object.entries(entry)
    .filter(([key]) => !["time", "peer", "what"].includes(key))
    .map(([key, value]) => key + "=" + (typeof value === "string" ? value : JSON.stringify(value)));
  return entry.time + "  " + entry.peer + ": " + entry.what + (details.length ? "  " + details.join("  ") : "");
}

// Log tail, journal and archive, from the simulator.
async function refresh() {
  try {
    const state = await (await fetch("/demo/api/state")).json();
    const log = $("log");
    const wasAtEnd = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
    log.replaceChildren(...state.log.map((line) => {
      const span = document.createElement("span");
      span.textContent = line + "\n";
      if (line.includes("[WARNING]")) span.className = "warning";
      return span;
    }));
    if (wasAtEnd) log.scrollTop = log.scrollHeight;
    fill("journal", state.journal, journalLine);
    fill("archive", state.archive, (file) => file.name + "  (" + file.bytes + " bytes)");
  } catch (error) {
    // The simulator is gone when the demo ends; the page keeps what it showed.
  }
}

function wire() {
  $("do-ping").onclick = (e) => call("result-ping", "/ping", null, e.target);
  $("do-config").onclick = (e) => call("result-config", "/config", null, e.target);
  $("do-status").onclick = (e) => call("result-status", "/status", null, e.target);
  $("do-login").onclick = (e) => call("result-login", "/login", {token: $("login-token").value}, e.target);
  for (const button of document.querySelectorAll("[data-target]")) {
    const target = button.dataset.target;
    button.onclick = () =>
      call("result-handle-" + target, "/handle", {target: target, data: $("handle-data").value}, button);
  }
  $("do-transfer").onclick = (e) =>
    call("result-transfer", "/ws-transfer", {payload: $("transfer-payload").value}, e.target);
  $("do-start").onclick = (e) => call("result-start", "/start-app",
    {identifier: $("start-identifier").value, token: $("start-token").value}, e.target);
  $("do-init-phone").onclick = (e) => call("result-init-phone", "/init-phone", {token: $("phone-token").value},
    e.target);
  $("do-call").onclick = (e) => call("result-call", "/call", {number: $("call-number").value}, e.target);
  $("do-crs").onclick = (e) => call("result-crs", "/crs-transfer",
    {agencyId: $("crs-agency").value, paths: $("crs-paths").value}, e.target);
  $("do-drop").onclick = async (e) => {
    e.target.disabled = true;
    try {
      const answer = await fetch("/demo/api/drop", {method: "POST"});
      show("result-drop", answer.status, await answer.text());
    } finally {
      e.target.disabled = false;
    }
  };
}

async function start() {
  const profile = await (await fetch("/demo/api/profile")).json();
  endpoint = profile.endpoint;
  $("endpoint").textContent = endpoint;
  $("trust-link").href = endpoint + "/ping";
  $("status-link").href = endpoint + "/status";
  $("ca-file").textContent = profile.caFile;
  $("log-file").textContent = profile.logFile;
  $("crs-paths").value = "DEMO:" + profile.crsDirectory;
  wire();
  connectChannel();
  refresh();
  setInterval(refresh, 1500);
  // The status follows what the other actions change.
  call("result-status", "/status");
  setInterval(() => call("result-status", "/status"), 3000);
}

start();
