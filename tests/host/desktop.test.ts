// The host's desktop side with stand-ins for the programs it starts: a save dialog that answers
// what the test chose, and a browser that only notes how it was started. With them the saving,
// the standalone export and the start of the exported executable run end to end.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { hostExecutable, rawRequest, startHost, waitFor, type RunningHost } from "../support/host.ts";

const folder = mkdtempSync(join(tmpdir(), "knxlab-desktop-"));
const choiceFile = join(folder, "choice");
const dialogArgs = join(folder, "dialog-args");
const browserArgs = join(folder, "browser-args");
const tools = join(folder, "bin");

function script(name: string, body: string) {
  writeFileSync(join(tools, name), `#!/bin/sh\n${body}\n`);
  chmodSync(join(tools, name), 0o755);
}

// The dialog prints the chosen path; an empty choice is the user pressing Cancel.
function choose(path: string) {
  writeFileSync(choiceFile, path);
}

const pathWithTools = () => `${tools}:${process.env.PATH}`;

before(() => {
  mkdirSync(tools, { recursive: true });
  script("zenity", `printf '%s\\n' "$@" > '${dialogArgs}'\nchoice=$(cat '${choiceFile}')\n[ -n "$choice" ] || exit 1\nprintf '%s\\n' "$choice"`);
  script("microsoft-edge", `printf '%s\\n' "$@" > '${browserArgs}.tmp' && mv '${browserArgs}.tmp' '${browserArgs}'`);
});
after(() => rmSync(folder, { recursive: true, force: true }));

const post = (host: RunningHost, path: string, body: unknown) =>
  rawRequest(host.port, "POST", path, { body: JSON.stringify(body) }).then((r) => JSON.parse(r.text));

describe("saving and exporting through the host", () => {
  let host: RunningHost;
  before(async () => {
    host = await startHost({ env: { PATH: pathWithTools() } });
  });
  after(async () => {
    await host.stop();
  });

  test("a save writes the sorted document to exactly the chosen path", async () => {
    choose(join(folder, "Lekcja 1"));
    const reply = await post(host, "/project/save", {
      name: "",
      data: { zeta: [1, 2.5], alpha: { name: "Salon <parter> & kuchnia" } },
      language: "pl",
    });
    assert.deepEqual(reply, { ok: true, fileName: "Lekcja 1" });
    assert.equal(
      readFileSync(join(folder, "Lekcja 1"), "utf8"),
      '{\n  "alpha": {\n    "name": "Salon \\u003cparter\\u003e \\u0026 kuchnia"\n  },\n  "zeta": [\n    1,\n    2.5\n  ]\n}',
    );
    const args = readFileSync(dialogArgs, "utf8").split("\n");
    assert.ok(args.includes("--save"));
    assert.ok(args.includes("--filename=Projekt-KNX.mfknx"));

    choose("");
    assert.deepEqual(await post(host, "/project/save", { name: "x.mfknx", data: {} }), { ok: false, cancelled: true });
    choose(join(folder, "no-such-folder", "x.mfknx"));
    assert.deepEqual(await post(host, "/project/save", { data: {} }), { ok: false, error: "save_failed" });
  });

  test("an exported executable starts into its project, read-only", async () => {
    const project = { devices: [{ id: "d1", type: "switch1", name: "Łącznik" }], velVersion: "1.7.43" };
    choose(join(folder, "Symulacja"));
    const reply = await post(host, "/project/export-autonomous", { name: "Symulacja-KNX-2026-12-31", data: project });
    assert.deepEqual(reply, { ok: true, fileName: "Symulacja.exe" });
    assert.ok(readFileSync(dialogArgs, "utf8").includes("--filename=Symulacja-KNX-2026-12-31.exe"));
    const exported = join(folder, "Symulacja.exe");
    const original = readFileSync(hostExecutable);
    const written = readFileSync(exported);
    assert.ok(written.subarray(0, original.length).equals(original));

    const standalone = await startHost({ executable: exported, env: { PATH: pathWithTools() } });
    try {
      const page = (await rawRequest(standalone.port, "GET", "/")).text;
      const base64 = Buffer.from(JSON.stringify(project)).toString("base64");
      assert.ok(
        page.includes(
          "setInterval(window.__KNX_HEARTBEAT__,1500);window.__KNX_AUTONOMOUS__=true;" +
            'document.documentElement.classList.add("autonomousBoot");' +
            `window.__KNX_AUTONOMOUS_PROJECT_B64__="${base64}";</script></head>`,
        ),
      );
      const readOnly = { ok: false, error: "read_only" };
      assert.deepEqual(await post(standalone, "/project/save", { data: {} }), readOnly);
      assert.deepEqual(JSON.parse((await rawRequest(standalone.port, "GET", "/project/export-autonomous")).text), readOnly);
      const active = await post(standalone, "/knx/active", { active: false });
      assert.equal(active.active, true);
    } finally {
      await standalone.stop();
    }
  });
});

describe("the application window", () => {
  const launchWith = async (value: string | undefined, executable?: string) => {
    rmSync(browserArgs, { force: true });
    return startHost({ executable, env: { PATH: pathWithTools(), VEL_NO_BROWSER: value } });
  };

  test("opens unless VEL_NO_BROWSER is exactly 1", async () => {
    for (const value of [undefined, "0", "true"]) {
      const host = await launchWith(value);
      try {
        const args = await waitFor("the browser's arguments", () =>
          existsSync(browserArgs) ? readFileSync(browserArgs, "utf8").trim().split("\n") : undefined,
        );
        const expected = [
          `--app=${host.address}`, "--new-window", "--no-first-run", "--no-default-browser-check",
          "--disable-session-crashed-bubble", "--disable-background-mode",
          "--disable-features=msEdgeFirstRunExperience",
        ];
        if (process.getuid?.() === 0) expected.push("--no-sandbox");
        assert.deepEqual(args, expected, `VEL_NO_BROWSER=${value}`);
        // A window opened: the host now waits for heartbeats, and one keeps it alive.
        assert.equal((await rawRequest(host.port, "POST", "/heartbeat")).status, 200);
      } finally {
        await host.stop();
      }
    }
    const headless = await launchWith("1");
    await headless.stop();
    assert.equal(existsSync(browserArgs), false);
  });

  test("an exported executable asks for a maximised window", async () => {
    const exported = join(folder, "Symulacja.exe");
    if (!existsSync(exported)) {
      const payload = Buffer.from("{}");
      const length = Buffer.alloc(8);
      length.writeBigInt64LE(BigInt(payload.length));
      writeFileSync(exported, Buffer.concat([readFileSync(hostExecutable), payload, length, Buffer.from("MFKNX-AUTONOMOUS-V1")]));
      chmodSync(exported, 0o755);
    }
    const host = await launchWith(undefined, exported);
    try {
      const args = await waitFor("the browser's arguments", () =>
        existsSync(browserArgs) ? readFileSync(browserArgs, "utf8").trim().split("\n") : undefined,
      );
      assert.equal(args.at(-1), "--start-maximized");
    } finally {
      await host.stop();
    }
  });
});
