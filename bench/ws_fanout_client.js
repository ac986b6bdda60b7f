// Load for ws_fanout.sh: PAGES pages connect to a hub; one of them sends
// MESSAGES texts, keeping at most WINDOW of them ahead of the slowest page
// (the hub drops a page that falls 256 messages behind). Counts the messages
// every page receives (frames may join several with "\n") and prints one
// JSON line: deliveries per second and the time until the last page has the
// last message.
// usage: node ws_fanout_client.js URL CA PAGES MESSAGES WINDOW
"use strict";
const fs = require("fs");
const WebSocket = require("ws");

const [url, caFile, pagesArg, messagesArg, windowArg] = process.argv.slice(2);
const pages = Number(pagesArg), messages = Number(messagesArg), window = Number(windowArg);
const ca = fs.readFileSync(caFile);
const body = "x".repeat(48);

function connect() {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url, { ca, perMessageDeflate: false });
    ws.received = 0;
    ws.on("open", () => resolve(ws));
    ws.on("error", reject);
    ws.on("close", () => { if (ws.received < messages) { console.error("page dropped"); process.exit(1); } });
  });
}

async function main() {
  const all = [];
  for (let i = 0; i < pages; i++) all.push(await connect());
  let wake = null;
  let done = 0;
  let frames = 0;
  let finished;
  const allDone = new Promise((resolve) => { finished = resolve; });
  const slowest = () => all.reduce((m, ws) => Math.min(m, ws.received), Infinity);
  for (const ws of all) {
    ws.on("message", (data) => {
      if (data[0] !== 0x6d) return;  // "m": a message of the load, not something else relayed
      let count = 1;
      for (let i = data.indexOf(10); i !== -1; i = data.indexOf(10, i + 1)) count++;
      ws.received += count;
      frames++;
      if (ws.received === messages && ++done === pages) finished(process.hrtime.bigint());
      if (wake) { const w = wake; wake = null; w(); }
    });
  }
  const publisher = all[0];
  const start = process.hrtime.bigint();
  const cpuAtStart = process.cpuUsage();
  // The texts sent in one go leave in as few writes as the socket allows, so
  // the load generator spends its time on receiving.
  const socket = publisher._socket;
  socket.cork();
  for (let sent = 0; sent < messages; sent++) {
    if (sent - slowest() >= window) {
      socket.uncork();
      while (sent - slowest() >= window) await new Promise((resolve) => { wake = resolve; });
      socket.cork();
    }
    publisher.send("m" + sent + body);
  }
  socket.uncork();
  const end = await allDone;
  const seconds = Number(end - start) / 1e9;
  const cpu = process.cpuUsage(cpuAtStart);
  console.log(JSON.stringify({ pages, messages, deliveries_per_second: Math.round((pages * messages) / seconds),
                               seconds_until_last_page_has_last: Number(seconds.toFixed(3)),
                               messages_per_frame: Number(((pages * messages) / frames).toFixed(2)),
                               client_cpu_share: Number(((cpu.user + cpu.system) / 1e6 / seconds).toFixed(2)) }));
  for (const ws of all) { ws.removeAllListeners("close"); ws.terminate(); }
}

main().catch((e) => { console.error(e.message); process.exit(1); });
