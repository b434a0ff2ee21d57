import assert from "node:assert/strict";
import { test } from "node:test";

import { newDeviceRecord } from "../devices/device_record.ts";
import { TYPE_IDS, typeInfo } from "../model/catalogue.ts";
import { createInstallation } from "../model/installation.ts";
import { STAGE_IDS } from "../model/stages.ts";
import { setLanguage, type Language } from "../services/i18n.ts";
import { deviceBoxHtml, type BoxContext } from "./device_box.ts";

// A language switch translates the boxes on the board in place and builds none of them again,
// so a box's markup must not depend on the interface language: a face that translated a text
// itself (the page's T instead of the one it is given) would keep that language on the board.
test("every box's markup is the same whatever the interface language", () => {
  const installation = createInstallation();
  const devices = TYPE_IDS.map((type, i) => {
    const device = newDeviceRecord(type, `d${i}`, typeInfo(type).name, 40 * i, 30 * i);
    installation.devices.push(device);
    return device;
  });
  const markup = (language: Language) => {
    setLanguage(language);
    try {
      return STAGE_IDS.flatMap((step) =>
        devices.map((device) => {
          const context: BoxContext = {
            step,
            nearView: { left: 0, top: 0, right: 4000, bottom: 4000 },
            installation,
            selected: device.id,
            multiSelection: new Set(),
            liveIds: new Set(),
            anyBusWire: true,
            expandAll: true,
            boardWidth: 4000,
            zIndex: 6,
            T: (text) => text,
          };
          return [`${step} ${device.type}`, deviceBoxHtml({ ...device, paramsOpen: true }, context)] as const;
        }),
      );
    } finally {
      setLanguage("pl");
    }
  };
  const polish = new Map(markup("pl"));
  for (const language of ["en", "zh"] as const) {
    const differing = markup(language).filter(([box, html]) => polish.get(box) !== html).map(([box]) => box);
    assert.deepEqual(differing, [], `boxes built differently in ${language}`);
  }
});
