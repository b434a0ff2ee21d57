import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { checkByte, groupAddressValue, hexBytes, knxFloat16, tpFrame, type FrameTelegram } from "./knx_frame.ts";

describe("KNX TP1 group telegram frames", () => {
  const cases: Array<{ name: string; telegram: FrameTelegram; frame: string; check: string }> = [
    {
      name: "a 1-bit write of 1 from 1.1.10 to 1/0/1",
      telegram: { source: "1.1.10", ga: "1/0/1", service: "write", dpt: "1.001", value: 1 },
      frame: "BC 11 0A 08 01 E1 00 81",
      check: "31",
    },
    {
      name: "a 1-bit write of 0",
      telegram: { source: "1.1.10", ga: "1/0/1", service: "write", dpt: "1.001", value: 0 },
      frame: "BC 11 0A 08 01 E1 00 80",
      check: "30",
    },
    {
      name: "a read carries no value",
      telegram: { source: "1.1.250", ga: "1/0/1", service: "read", dpt: "1.001", value: 1 },
      frame: "BC 11 FA 08 01 E1 00 00",
      check: "40",
    },
    {
      name: "a response of an 8-bit value follows the APCI octet",
      telegram: { source: "1.1.20", ga: "2/1/7", service: "response", dpt: "5.001", value: 255, hopCount: 5 },
      frame: "BC 11 14 11 07 D2 00 40 FF",
      check: "3D",
    },
    {
      name: "a 4-bit dimming step rides in the APCI octet",
      telegram: { source: "1.1.1", ga: "1/1/2", service: "write", dpt: "3.007", value: 11 },
      frame: "BC 11 01 09 02 E1 00 8B",
      check: "32",
    },
    {
      name: "a temperature as a 2-byte float",
      telegram: { source: "1.1.30", ga: "3/0/1", service: "write", dpt: "9.001", value: 21.5 },
      frame: "BC 11 1E 18 01 E3 00 80 0C 33",
      check: "09",
    },
  ];
  for (const { name, telegram, frame, check } of cases) {
    test(name, () => {
      const built = tpFrame(telegram);
      assert.ok(built);
      assert.equal(hexBytes(built.bytes), frame);
      assert.equal(hexBytes([built.check]), check);
      // Every byte of a frame with its check byte XORs to 0xFF.
      assert.equal(checkByte([...built.bytes, built.check]), 0);
    });
  }

  test("addresses that cannot go on the bus give no frame", () => {
    assert.equal(tpFrame({ source: "—", ga: "1/0/1", service: "write", dpt: "1.001", value: 1 }), null);
    assert.equal(tpFrame({ source: "1.1.1", ga: "32/0/1", service: "write", dpt: "1.001", value: 1 }), null);
    assert.equal(groupAddressValue("31/7/255"), 0xffff);
  });

  test("the 2-byte float keeps its mantissa in range", () => {
    const cases: Array<[number, string]> = [
      [0, "00 00"],
      [-1, "87 9C"],
      [20.48, "0C 00"],
      [-273, "A1 56"],
      [670760.96, "7F FF"],
    ];
    for (const [value, bytes] of cases) assert.equal(hexBytes(knxFloat16(value)), bytes, String(value));
  });
});
