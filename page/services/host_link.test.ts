import assert from "node:assert/strict";
import { test } from "node:test";

import { SimulationClock } from "../devices/sim_clock.ts";
import { HostLink, POLL_GAP_MAX_MS, type LinkResponse, type TelegramBody } from "./host_link.ts";

// A host on a driven clock: every request is answered after `latencyMs` of simulated time,
// or refused while `down` is set.
// With `waits`, an event request that asks to wait is held until an event is queued or its wait
// has passed, and says so, as a host that offers the waiting form does.
function fakeHost(options: { latencyMs?: number; waits?: boolean } = {}) {
  let real = 0;
  const clock = new SimulationClock({ monotonic: () => real, wallClock: () => 0 });
  const host = {
    down: false,
    running: true,
    telegrams: [] as TelegramBody[],
    inFlight: 0,
    maxInFlightTelegrams: 0,
    polls: 0,
    openPolls: 0,
    maxOpenPolls: 0,
    events: [] as Array<Record<string, unknown>>,
  };
  const reply = (body: unknown): LinkResponse => ({ ok: true, status: 200, json: async () => body });
  const fetch = (url: string, init: RequestInit): Promise<LinkResponse> =>
    new Promise((resolve, reject) => {
      const path = new URL(url).pathname;
      if (path === "/telegram") {
        host.inFlight += 1;
        host.maxInFlightTelegrams = Math.max(host.maxInFlightTelegrams, host.inFlight);
      }
      init.signal?.addEventListener("abort", () => reject(new Error("aborted")));
      clock.setTimeout(() => {
        if (path === "/telegram") host.inFlight -= 1;
        if (host.down) {
          reject(new Error("connection refused"));
          return;
        }
        if (path === "/health") resolve(reply({ ok: true, knx_ready: true, ip: "127.0.0.1" }));
        else if (path === "/knx/active") resolve(reply({ ok: true, ready: true, active: JSON.parse(String(init.body)).active, clients: 1 }));
        else if (path === "/telegram") {
          host.telegrams.push(JSON.parse(String(init.body)) as TelegramBody);
          resolve(reply({ ok: true }));
        } else if (path === "/events") {
          host.polls += 1;
          const wait = Number(new URL(url).searchParams.get("wait"));
          if (!options.waits || !(wait > 0)) {
            resolve(reply({ ok: true, events: host.events.splice(0), clients: 1 }));
            return;
          }
          host.openPolls += 1;
          host.maxOpenPolls = Math.max(host.maxOpenPolls, host.openPolls);
          let waited = 0;
          const check = () => {
            if (host.events.length > 0 || waited >= wait) {
              host.openPolls -= 1;
              resolve(reply({ ok: true, events: host.events.splice(0), clients: 1, wait: true }));
            } else {
              waited += 16;
              clock.setTimeout(check, 16);
            }
          };
          check();
        } else resolve(reply({ ok: true }));
      }, options.latencyMs ?? 2);
    });
  const played: Array<Record<string, unknown>> = [];
  const link = new HostLink({
    clock: () => clock,
    fetch,
    origin: () => "http://127.0.0.1:4000",
    autonomous: () => false,
    running: () => host.running,
    deviceList: () => ({ devices: [] }),
    playEvent: (event) => played.push(event),
    translate: (text) => text,
  });
  // Advances simulated time in scheduler steps, letting promise continuations run between.
  async function advance(ms: number): Promise<void> {
    for (let left = ms; left > 0; left -= 16) {
      real += Math.min(16, left);
      clock.tick();
      for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
    }
  }
  return { host, link, played, advance };
}

const body = (n: number): TelegramBody => ({ source: "1.1.10", ga: "1/0/1", value: n % 2, dpt: "1.001", service: "write", hopCount: 6 });

test("a burst of a hundred telegrams reaches the host whole and in order, one request at a time, and polling goes on", async () => {
  const { host, link, advance } = fakeHost({ latencyMs: 40 });
  link.start();
  await advance(500);
  assert.equal(link.link.bridgeConnected, true);
  for (let n = 0; n < 100; n++) link.forward(body(n));
  const pollsBefore = host.polls;
  await advance(8000);
  assert.deepEqual(
    host.telegrams.map((t) => t.value),
    Array.from({ length: 100 }, (_, n) => n % 2),
  );
  assert.equal(host.maxInFlightTelegrams, 1);
  assert.equal(link.lostTelegrams, 0);
  assert.equal(link.link.bridgeConnected, true);
  assert.ok(host.polls > pollsBefore, "the tools' events are still fetched during the burst");
});

test("a host that stops answering: the link goes down, polls go on with a growing gap, and it comes back by itself", async () => {
  const { host, link, played, advance } = fakeHost();
  link.start();
  await advance(500);
  host.down = true;
  link.forward(body(1));
  await advance(3000);
  assert.equal(link.link.bridgeConnected, false);
  assert.equal(link.lostTelegrams, 1, "a telegram the host never took is given up after its tries");
  const pollsWhileDown = host.polls;
  await advance(20_000);
  assert.equal(host.polls, pollsWhileDown, "no poll succeeds while the host is down");
  host.down = false;
  host.events.push({ id: 1, type: "groupWrite", ga: "1/0/1", value: true });
  await advance(POLL_GAP_MAX_MS + 100);
  assert.equal(link.link.bridgeConnected, true);
  assert.equal(link.link.stateText, "Bridge połączony · klientów KNX: 1");
  assert.equal(played.length, 1, "the tool's telegram is played once the host answers again");
  link.forward(body(2));
  await advance(200);
  assert.deepEqual(host.telegrams.map((t) => t.value), [0]);
});

test("leaving the run stage stops the polls and drops waiting telegrams", async () => {
  const { host, link, advance } = fakeHost({ latencyMs: 40 });
  link.start();
  await advance(500);
  for (let n = 0; n < 20; n++) link.forward(body(n));
  host.running = false;
  void link.syncActivation();
  await advance(2000);
  assert.equal(link.link.stateText, "Bridge nieaktywny poza etapem Uruchomienie");
  assert.ok(host.telegrams.length < 20);
  const polls = host.polls;
  await advance(5000);
  assert.equal(host.polls, polls);
  link.forward(body(1));
  await advance(500);
  assert.equal(link.waitingTelegrams, 0, "outside the run stage nothing goes to the tools");
});

test("a host that holds the event request open: a tool's telegram is played within a few frames, one request open at a time", async () => {
  const { host, link, played, advance } = fakeHost({ waits: true });
  link.start();
  await advance(2000);
  assert.equal(link.link.bridgeConnected, true);
  const pollsBefore = host.polls;
  await advance(20_000);
  assert.ok(host.polls - pollsBefore <= 2, `an idle host is asked ${host.polls - pollsBefore} times in 20 s`);
  for (let n = 1; n <= 3; n++) {
    host.events.push({ id: n, type: "groupWrite", ga: "1/0/1", value: n % 2 });
    await advance(64);
    assert.equal(played.length, n, "the event is played without waiting for a poll gap");
  }
  // Leaving and coming back while a request is open starts no second one.
  host.running = false;
  void link.syncActivation();
  await advance(100);
  host.running = true;
  void link.syncActivation();
  await advance(30_000);
  assert.equal(host.maxOpenPolls, 1);
  host.events.push({ id: 4, type: "groupWrite", ga: "1/0/1", value: 0 });
  await advance(64);
  assert.deepEqual(played.map((e) => e.id), [1, 2, 3, 4]);
});
