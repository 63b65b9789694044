// The development server against the official JavaScript hub client: negotiate, connect, subscribe,
// receive and unsubscribe on the candle, ticker and user hubs, and the user hub's refusal without a
// valid token. Usage: node hubs.mjs PATH-TO-tavlin-dev-server
import { spawn } from "node:child_process";
import * as signalR from "@microsoft/signalr";

const serverPath = process.argv[2];
const email = "dev@tavlin.localhost";
const password = "tavlin-dev";
const failures = [];

function check(condition, what) {
  if (!condition) failures.push(what);
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
}

function within(ms, promise, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function startServer() {
  const child = spawn(serverPath, ["0", "42", "--feed-ms", "100"], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const ready = /ready on (http:\/\/\S+) \(pid (\d+)\)/.exec(text);
      if (ready) resolve({ child, base: ready[1], pid: Number(ready[2]) });
    });
    child.on("exit", (code) => reject(new Error(`the server ended (${code}) before it was ready`)));
  });
}

function hub(base, path, token) {
  return new signalR.HubConnectionBuilder()
    .withUrl(base + path, {
      transport: signalR.HttpTransportType.WebSockets,
      accessTokenFactory: token === undefined ? undefined : () => token,
    })
    .configureLogging(signalR.LogLevel.None)
    .build();
}

async function signIn(base) {
  const answer = await fetch(base + "/api/auth/login", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ email, password }),
  });
  return (await answer.json()).accessToken;
}

async function candles(base, token) {
  const connection = hub(base, "/hubs/candles", token);
  const received = [];
  connection.on("ReceiveCandle", (exchange, symbol, market, candle) => received.push({ exchange, symbol, market, candle }));
  await connection.start();
  check(connection.state === signalR.HubConnectionState.Connected, "candles: negotiate and connect");
  await connection.invoke("Subscribe", "Binance", "BTCUSDT", "Spot");
  await within(5000, (async () => { while (received.length < 2) await sleep(20); })(), "candles");
  const first = received[0];
  check(first.exchange === "Binance" && first.symbol === "BTCUSDT" && first.market === "Spot",
        "candles: ReceiveCandle names the subscribed market");
  check(typeof first.candle === "object" && first.candle !== null && Object.keys(first.candle).length >= 6,
        "candles: ReceiveCandle carries a candle");
  await connection.invoke("Subscribe", "Kraken", "BTCUSD", "Spot");
  await within(5000, (async () => { while (!received.some((r) => r.exchange === "Kraken")) await sleep(20); })(),
               "candles of Kraken");
  const kraken = received.find((r) => r.exchange === "Kraken");
  check(kraken.symbol === "BTCUSD" && kraken.market === "Spot" && kraken.candle.timeFrame.value === "1m",
        "candles: the window's market names (Kraken, Spot) get the forming minute");
  await connection.invoke("Unsubscribe", "Kraken", "BTCUSD", "Spot");
  await connection.invoke("Ping");
  await connection.invoke("Unsubscribe", "Binance", "BTCUSDT", "Spot");
  await sleep(150);
  const after = received.length;
  await sleep(500);
  check(received.length === after, "candles: nothing arrives after Unsubscribe");
  let refused = false;
  try {
    await connection.invoke("Subscribe", "Binance", 7, "Spot");
  } catch (error) {
    refused = /Failed to invoke/.test(String(error));
  }
  check(refused && connection.state === signalR.HubConnectionState.Connected,
        "candles: arguments of the wrong type get an error, the connection stays");
  await connection.stop();
}

async function tickers(base, token) {
  const connection = hub(base, "/hubs/tickers", token);
  const ticks = [];
  connection.on("ReceiveTicker", (tick) => ticks.push(tick));
  await connection.start();
  check(connection.state === signalR.HubConnectionState.Connected, "tickers: negotiate and connect");
  const keys = [{ exchange: "binance", symbol: "ETHUSDT", market: "spot" }];
  await connection.invoke("SubscribeMany", keys);
  await within(5000, (async () => { while (ticks.length < 2) await sleep(20); })(), "tickers");
  check(JSON.stringify(ticks[0]).includes("ETHUSDT"), "tickers: ReceiveTicker carries the watched ticker");
  await connection.invoke("UnsubscribeMany", keys);
  await sleep(150);
  const after = ticks.length;
  await sleep(500);
  check(ticks.length === after, "tickers: nothing arrives after UnsubscribeMany");
  await connection.stop();
}

async function user(base, token) {
  for (const [what, bad] of [["no token", undefined], ["a made-up token", "made-up"]]) {
    const refused = hub(base, "/hubs/user", bad);
    let failed = false;
    try {
      await within(5000, refused.start(), "user hub refusal");
    } catch (error) {
      failed = /401|Unauthorized/i.test(String(error));
    }
    check(failed && refused.state === signalR.HubConnectionState.Disconnected, `user: refused with ${what}`);
  }

  const connection = hub(base, "/hubs/user", token);
  let changes = 0;
  connection.on("SyncChanged", () => ++changes);
  await connection.start();
  check(connection.state === signalR.HubConnectionState.Connected, "user: negotiate and connect with a valid token");
  await connection.invoke("Ping");
  const item = { kind: "watchlist", key: "main", payload: "{}", sort: 0, updatedAt: new Date().toISOString(),
                 deleted: false, rev: 0 };
  const push = await fetch(base + "/api/sync", {
    method: "POST",
    headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
    body: JSON.stringify({ items: [item] }),
  });
  check(push.status === 200, "user: a sync push is taken");
  await within(5000, (async () => { while (changes < 1) await sleep(20); })(), "SyncChanged");
  check(changes >= 1, "user: SyncChanged arrives after a push");
  await connection.stop();
}

const server = await startServer();
try {
  check(server.pid === server.child.pid, "the ready line names the server's own pid");
  const token = await signIn(server.base);
  check(typeof token === "string" && token.length > 0, "sign-in issues an access token");
  await candles(server.base, token);
  await tickers(server.base, token);
  await user(server.base, token);
} catch (error) {
  failures.push(String(error));
  console.log(`FAIL ${error}`);
} finally {
  server.child.kill("SIGTERM");
}
if (failures.length > 0) {
  console.log(`${failures.length} failed`);
  process.exit(1);
}
console.log("every check passed");
