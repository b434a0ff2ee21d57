// The blind actuator on the running board, in headless Chromium against the real host: a
// push-button with the blind function lowers it by a long press and the 230 V motor it feeds
// follows; with wind protection on, a wind alarm from the bus raises it and locks the button.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession } from "../support/board_session.ts";

let page: Page;
boardSession({ width: 1366, height: 768 }, (session) => (page = session.page));

interface DeviceSketch {
  id: string;
  type: string;
  name: string;
  ia?: string;
  x: number;
  y: number;
  params: Record<string, unknown>;
  objects?: { key: string; name: string; dpt: string; direction: "send" | "receive"; gas: string[] }[];
  position?: number;
  moving?: string;
  mount?: { rail: number; slot: number };
}

function device(sketch: DeviceSketch): Record<string, unknown> {
  const { mount, objects = [], ...rest } = sketch;
  return {
    ia: "",
    program: false,
    level: 0,
    position: 50,
    slatAngle: 0,
    moving: "ŻALUZJA ZATRZYMANA",
    panelData: {},
    ...rest,
    objects: objects.map((o) => ({ id: `${sketch.id}o${o.key}`, state: 0, ...o })),
    ...(mount ? { velBoardId: "d1", velBoardRail: mount.rail, velBoardSlot: mount.slot } : {}),
  };
}

const cable = (id: string, a: [string, string], b: [string, string]) => ({
  id,
  a: { deviceId: a[0], port: a[1] },
  b: { deviceId: b[0], port: b[1] },
  points: [],
  cableType: "3x1.5-LNPE",
  cores: "L,N,PE",
});

const MOVE_GA = "1/2/1";
const STEP_GA = "1/2/2";
const WIND_GA = "1/2/3";

// A distribution board whose breaker feeds the KNX supply and the blind actuator; the
// actuator drives a 230 V blind motor; a blind push-button works its up/down and step/stop
// objects. With `wind`, the actuator watches a wind alarm that a second push-button sends.
function blindProject(wind: boolean): string {
  const blindParams: Record<string, unknown> = {
    mode: "blind",
    // Wind: a slow travel from low down, so the button is pressed while the blind still rises.
    travel: wind ? 6 : 5,
    slat: 2,
    slatSteps: 5,
    reverse: false,
    status: false,
    statusSlats: false,
    windProtection: wind,
    // Long enough that the watchdog stays quiet: only the telegram raises the alarm.
    windMonitorSeconds: 300,
    windAlarmAction: "up",
    windClearAction: "stay",
  };
  const devices = [
    device({ id: "d1", type: "distributionBoard", name: "Rozdzielnica", x: 30, y: 30, params: { rails: 2, modules: 18 } }),
    device({
      id: "d2",
      type: "mcb",
      name: "Wyłącznik nadprądowy",
      x: 0,
      y: 0,
      params: { curve: "B", ratedA: 16, poles: "1P", brand: "", designation: "QF1", closed: true },
      mount: { rail: 0, slot: 1 },
    }),
    device({ id: "d3", type: "power", name: "Zasilacz KNX", x: 0, y: 0, params: {}, mount: { rail: 0, slot: 4 } }),
    device({
      id: "d4",
      type: "blind",
      name: "Moduł żaluzjowy KNX",
      ia: "1.1.20",
      x: 620,
      y: 40,
      position: wind ? 20 : 50,
      params: blindParams,
      objects: [
        { key: "move", name: "Góra / dół", dpt: "1.008", direction: "receive", gas: [MOVE_GA] },
        { key: "step", name: "Stop lub krok lamelek", dpt: "1.007", direction: "receive", gas: [STEP_GA] },
        ...(wind ? [{ key: "windAlarm", name: "Alarm wiatrowy", dpt: "1.005", direction: "receive" as const, gas: [WIND_GA] }] : []),
      ],
    }),
    device({
      id: "d5",
      type: "switch1",
      name: "Przycisk KNX",
      ia: "1.1.10",
      x: 880,
      y: 40,
      params: { fn: "blind", led: false, longMs: 650 },
      objects: [
        { key: "move", name: "Długie: góra / dół", dpt: "1.008", direction: "send", gas: [MOVE_GA] },
        { key: "step", name: "Krótkie: stop / lamelki", dpt: "1.007", direction: "send", gas: [STEP_GA] },
      ],
    }),
    device({ id: "d6", type: "blindMotor230", name: "Silnik żaluzji 230 V", x: 620, y: 430, params: { powerW: 180 }, moving: "" }),
  ];
  const connections = [
    ["d3", "d4"],
    ["d4", "d5"],
  ];
  if (wind) {
    devices.push(
      device({
        id: "d7",
        type: "switch1",
        name: "Przycisk KNX 2",
        ia: "1.1.11",
        x: 880,
        y: 330,
        params: { fn: "value", led: false, longMs: 650, commandDpt: "1.005", commandUp: 1, commandDown: 0 },
        objects: [{ key: "command", name: "Wysyłanie wartości DPT", dpt: "1.005", direction: "send", gas: [WIND_GA] }],
      }),
    );
    connections.push(["d5", "d7"]);
  }
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [
      { ga: MOVE_GA, name: "Żaluzja — góra / dół", dpt: "1.008" },
      { ga: STEP_GA, name: "Żaluzja — stop / lamelki", dpt: "1.007" },
      ...(wind ? [{ ga: WIND_GA, name: "Alarm wiatrowy", dpt: "1.005" }] : []),
    ],
    connections,
    devices,
    installation230: {
      version: 5,
      cables: [
        cable("pc1", ["d1", "MAIN"], ["d2", "IN"]),
        cable("pc2", ["d2", "OUT"], ["d3", "IN"]),
        cable("pc3", ["d2", "OUT"], ["d4", "IN"]),
        cable("pc4", ["d4", "OUT"], ["d6", "IN"]),
      ],
      seq: 4,
    },
    velVersion: "1.7.14",
  });
}

async function openProject(text: string): Promise<void> {
  await page.setInputFiles("#projectFile", { name: "blinds.mfknx", mimeType: "application/json", buffer: Buffer.from(text) });
  await page.waitForFunction(() => document.querySelector('.device[data-type="blind"] .faceBlind') !== null);
  // A topology or placement notice may greet the opened project.
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
}

async function run(): Promise<void> {
  await page.click('[data-stage="run"]');
  await page.waitForFunction(() => document.body.dataset.currentStage === "run");
}

// What the faces show: the actuator's position, caption and wind badge, the motor's position
// and caption.
interface Faces {
  blind: number;
  caption: string;
  wind: string | null;
  windAlarm: boolean;
  motor: number;
  motorCaption: string;
}

// A wait for the faces: exact texts, and positions within [min, max].
interface Want {
  caption?: string;
  motorCaption?: string;
  blind?: [number, number];
  motor?: [number, number];
}

// In the page: the faces when they show what is wanted, else false.
function facesIf(wanted: Want): Faces | false {
  const blind = document.querySelector('.device[data-type="blind"] .faceBlind');
  const motor = document.querySelector('.device[data-type="blindMotor230"] .faceMotor');
  if (!blind || !motor) return false;
  const badge = blind.querySelector(".blindWind");
  const f: Faces = {
    blind: Number.parseFloat(blind.querySelector(".blindPosition")?.textContent ?? ""),
    caption: blind.querySelector(".blindCaption")?.textContent ?? "",
    wind: badge?.textContent ?? null,
    windAlarm: badge?.classList.contains("alarm") ?? false,
    motor: Number.parseFloat(motor.querySelector(".motorValues")?.textContent ?? ""),
    motorCaption: motor.querySelector(".loadCaption")?.textContent ?? "",
  };
  // (No helper functions in here: the test build would name them, and the page knows no names.)
  const [blindMin, blindMax] = wanted.blind ?? [-Infinity, Infinity];
  const [motorMin, motorMax] = wanted.motor ?? [-Infinity, Infinity];
  const ok =
    (wanted.caption === undefined || f.caption === wanted.caption) &&
    (wanted.motorCaption === undefined || f.motorCaption === wanted.motorCaption) &&
    f.blind >= blindMin &&
    f.blind <= blindMax &&
    f.motor >= motorMin &&
    f.motor <= motorMax;
  return ok ? f : false;
}

// Waits until the faces show what is wanted and returns them; fails with what they showed.
async function waitForFaces(what: string, want: Want, timeoutMs = 15_000): Promise<Faces> {
  try {
    const handle = await page.waitForFunction(facesIf, want, { timeout: timeoutMs });
    return (await handle.jsonValue()) as Faces;
  } catch {
    return assert.fail(`${what}: the faces show ${JSON.stringify(await page.evaluate(facesIf, {}))}`);
  }
}

// Presses a rocker side and keeps it held until `held` resolves.
async function holdSide(deviceId: string, side: "up" | "down", held: () => Promise<unknown>): Promise<void> {
  const button = page.locator(`.device[data-device-id="${deviceId}"] .rockerSide.${side}`);
  await button.scrollIntoViewIfNeeded();
  const box = (await button.boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  try {
    await held();
  } finally {
    await page.mouse.up();
  }
}

describe("blind actuator on the running board", () => {
  test("a long press on the lower side lowers the blind and its 230 V motor follows", async () => {
    await openProject(blindProject(false));
    await run();
    const before = await waitForFaces("at rest", {});
    assert.equal(before.blind, 50);
    assert.equal(before.caption, "ŻALUZJA ZATRZYMANA");
    assert.equal(before.wind, null, "no wind badge without wind protection");

    // Held past the long-press time the button sends "Dół · 1" and the blind sets off at once.
    await holdSide("d5", "down", () => waitForFaces("moving down", { caption: "RUCH W DÓŁ" }));
    await waitForFaces("the motor following", { blind: [1, 49], motor: [1, 49], motorCaption: "RUCH W DÓŁ" });

    // Released, it keeps going to the bottom, where actuator and motor stop together.
    await waitForFaces("at the bottom", {
      caption: "ŻALUZJA ZATRZYMANA",
      motorCaption: "ŻALUZJA ZATRZYMANA",
      blind: [0, 0],
      motor: [0, 0],
    });
  });

  test("a wind alarm from the bus raises the protected blind and locks its push-button", async () => {
    await openProject(blindProject(true));
    await run();
    const calm = await waitForFaces("at rest", {});
    assert.equal(calm.wind, "OCHRONA WIATROWA OK");
    assert.equal(calm.windAlarm, false);

    // The second push-button's upper side sends 1 on the wind alarm address.
    const alarm = page.locator('.device[data-device-id="d7"] .rockerSide.up');
    await alarm.scrollIntoViewIfNeeded();
    await alarm.click();
    const raised = await waitForFaces("travelling up", { caption: "ALARM WIATRU", blind: [21, 99] });
    assert.equal(raised.wind, "ALARM WIATRU");
    assert.equal(raised.windAlarm, true);

    // While the alarm holds, the blind push-button cannot lower it.
    await holdSide("d5", "down", () => waitForFaces("locked", { caption: "ALARM WIATRU — BLOKADA" }));
    const up = await waitForFaces("fully up", { blind: [100, 100], motor: [100, 100] });
    assert.equal(up.wind, "ALARM WIATRU", "the alarm holds until it is called off");
    assert.equal(up.windAlarm, true);
  });
});
