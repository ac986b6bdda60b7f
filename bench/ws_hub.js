// Comparison hub for ws_fanout.sh: relays every text message a page sends to
// every connected page (the sender included), over TLS.
// usage: node ws_hub.js PORT CERT KEY   (needs the "ws" package on NODE_PATH)
"use strict";
const fs = require("fs");
const https = require("https");
const { WebSocketServer } = require("ws");

const [port, cert, key] = process.argv.slice(2);
const server = https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) });
const wss = new WebSocketServer({ server, path: "/ws", perMessageDeflate: false, maxPayload: 51200 });
wss.on("connection", (ws) => {
  ws.on("message", (data, isBinary) => {
    const text = isBinary ? data : data.toString().replace(/\n/g, " ").trim();
    for (const page of wss.clients) page.send(text);
  });
});
server.listen(Number(port), "127.0.0.1", () => console.log("listening"));
