// The real host, headless, exercised route by route over HTTP.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { rawRequest, startHost, type RunningHost } from "../support/host.ts";

describe("host API over HTTP", () => {
  let host: RunningHost;
  const json = (reply: { text: string }) => JSON.parse(reply.text);
  const get = (path: string, headers: Record<string, string> = {}) =>
    rawRequest(host.port, "GET", path, { headers: { ...headers } });
  const post = (path: string, body: string | Buffer, headers: Record<string, string> = {}) =>
    rawRequest(host.port, "POST", path, { body, headers });

  before(async () => {
    host = await startHost();
  });
  after(async () => {
    await host.stop();
  });

  test("prints its start address and serves the prepared page", async () => {
    assert.match(host.address, /^http:\/\/127\.0\.0\.1:\d+\/\?build=1\.7\.43-RERUVIVAZ-ODOZE-1743$/);
    for (const path of ["/", "/index.html", "/?x=1&build=old"]) {
      for (const method of ["GET", "POST"]) {
        const reply = await rawRequest(host.port, method, path);
        assert.equal(reply.status, 200, `${method} ${path}`);
        assert.equal(reply.headers["content-type"], "text/html; charset=utf-8");
        assert.equal(reply.headers["cache-control"], "no-store, no-cache, must-revalidate");
        assert.match(reply.text, /<script>window\.__KNX_QUIT_TOKEN__="[0-9a-f]{40}";window\.__KNX_DESKTOP__=true;/);
        assert.ok(reply.text.indexOf("__KNX_QUIT_TOKEN__") < reply.text.indexOf("</head>"));
        assert.ok(!reply.text.includes("window.__KNX_AUTONOMOUS__=true;"));
      }
    }
    for (const path of ["/favicon.ico", "/health/", "/knx", "/index.html/x"]) {
      const reply = await get(path);
      assert.equal(reply.status, 404, path);
      assert.equal(reply.text, "404 page not found");
    }
  });

  test("refuses requests that do not come from its own page", async () => {
    const foreign: Record<string, string>[] = [
      { host: "evil.example" },
      { host: `127.0.0.1:${host.port}`, origin: "http://evil.example" },
      { host: `localhost:${host.port}`, origin: "null" },
    ];
    for (const headers of foreign) {
      assert.equal((await get("/", headers)).status, 403, JSON.stringify(headers));
      assert.equal((await post("/devices", '{"project":"evil"}', headers)).status, 403);
    }
    assert.equal((await get("/diagnostics")).text, '{"ok":true,"devices":[]}');
    const ownOrigin = await post("/heartbeat", "", { origin: `http://127.0.0.1:${host.port}` });
    assert.equal(ownOrigin.status, 200);
  });

  test("answers preflights with the cross-origin headers alone", async () => {
    for (const path of ["/health", "/knx/active", "/heartbeat", "/devices", "/telegram", "/events",
                        "/project/save", "/project/export-autonomous"]) {
      const reply = await rawRequest(host.port, "OPTIONS", path);
      assert.equal(reply.status, 200, path);
      assert.equal(reply.text, "");
      assert.equal(reply.headers["access-control-allow-origin"], "*");
      assert.equal(reply.headers["access-control-allow-headers"], "Content-Type, Authorization, X-KNX-Quit-Token");
      assert.equal(reply.headers["access-control-allow-methods"], "GET, POST, OPTIONS");
    }
    assert.equal((await rawRequest(host.port, "OPTIONS", "/quit")).status, 403);
  });

  test("reports health, heartbeat and the gateway's active switch", async () => {
    const health = await get("/health");
    assert.equal(health.headers["content-type"], "application/json; charset=utf-8");
    assert.equal(health.headers["cache-control"], "no-store");
    assert.ok(health.text.endsWith("}\n"));
    const body = json(health);
    assert.equal(body.ok, true);
    assert.equal(body.version, "1.7.43");
    assert.equal(body.build, "RERUVIVAZ-ODOZE-1743");
    assert.equal(body.ip, "127.0.0.1");
    for (const key of ["knx_ready", "knx_socket_ready", "knx_active"]) assert.equal(typeof body[key], "boolean");
    for (const key of ["clients", "knx_port"]) assert.equal(typeof body[key], "number");
    for (const key of ["knx_name", "knx_error"]) assert.equal(typeof body[key], "string");

    assert.deepEqual(json(await post("/heartbeat", "")), { ok: true, version: "1.7.43" });
    const active = json(await post("/knx/active", '{"active":true}'));
    assert.deepEqual(Object.keys(active).sort(), ["active", "clients", "error", "name", "ok", "port", "ready"]);
    assert.equal(active.active, true);
    assert.equal(json(await post("/knx/active", "{broken")).active, false);
    assert.equal(json(await get("/knx/active")).active, false);
  });

  test("stores the device list, cut at 8 MiB, and offers it as a download", async () => {
    const small = '{"project":"run-1","groups":[{"ga":"1/0/1","dpt":"1.001"}],"devices":[]}';
    assert.deepEqual(json(await post("/devices", small)), { ok: true });
    let download = await get("/diagnostics");
    assert.equal(download.text, small);
    assert.equal(download.headers["content-disposition"], "attachment; filename=KNX-Bridge-diagnostics.json");
    assert.equal(download.headers["content-type"], "application/json");
    assert.equal(download.headers["cache-control"], undefined);

    const nineMiB = Buffer.alloc(9 * 1024 * 1024, "x");
    nineMiB.write('{"project":"big","devices":[');
    assert.deepEqual(json(await post("/devices", nineMiB)), { ok: true });
    download = await get("/diagnostics");
    assert.equal(download.body.length, 8 * 1024 * 1024);
    assert.ok(download.body.equals(nineMiB.subarray(0, 8 * 1024 * 1024)));
    // The connection stayed usable after the discarded remainder.
    assert.equal((await get("/health")).status, 200);
  });

  test("accepts telegrams and serves events with any since", async () => {
    for (const body of ['{"ga":"1/0/1","dpt":"1.001","value":1,"hopCount":9}',
                        '{"ga":"1/0/1","value":1,"hopCount":-1}', '{"value":1}', "not json"]) {
      assert.deepEqual(json(await post("/telegram", body)), { ok: true }, body);
    }
    for (const query of ["", "?since=abc", "?since=-5", "?since=0", "?since=99999"]) {
      const events = json(await get(`/events${query}`));
      assert.equal(events.ok, true);
      assert.deepEqual(events.events, [], query);
      assert.equal(typeof events.clients, "number");
    }
  });

  test("refuses exports by GET and saves without a dialog as cancelled", async () => {
    const getExport = await get("/project/export-autonomous");
    assert.equal(getExport.status, 405);
    assert.equal(getExport.text, "");
    assert.deepEqual(json(await post("/project/export-autonomous", "{")), { ok: false, error: "invalid_json" });
    assert.deepEqual(json(await post("/project/save", "[]")), { ok: false, error: "invalid_json" });
  });

  test("quits only with the run's token, after replying", async () => {
    assert.equal((await post("/quit", "")).status, 403);
    assert.equal((await post("/quit", "", { "x-knx-quit-token": "0".repeat(40) })).status, 403);
    assert.equal(host.child.exitCode, null);

    const page = (await get("/")).text;
    const token = /__KNX_QUIT_TOKEN__="([0-9a-f]{40})"/.exec(page)![1]!;
    const reply = await post("/quit", "", { "x-knx-quit-token": token });
    assert.equal(reply.status, 200);
    assert.deepEqual(json(reply), { ok: true });
    assert.equal(await host.exited, 0);
  });
});
