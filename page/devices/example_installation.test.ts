import assert from "node:assert/strict";
import { test } from "node:test";

import { busLiveIds } from "../model/bus_live.ts";
import { carriesGroupObjects, carriesIndividualAddress, isMainsType } from "../model/catalogue.ts";
import { sameDptSize } from "../model/dpt_catalog.ts";
import { createInstallation } from "../model/installation.ts";
import { devicePowered } from "../model/supply.ts";
import { editableProjectText, loadProjectData, projectData } from "../model/project_document.ts";
import { buildExample, EXAMPLES } from "./example_installation.ts";
import { POWER_HOOKS, TYPE_LOOKUPS } from "./type_lookups.ts";

const BOARD = { width: 1200, height: 800 };

for (const { id } of EXAMPLES) {
  test(`the ${id} example is complete: every bus device live and addressed, every link a known address of its size`, () => {
    const installation = createInstallation();
    buildExample(id, installation, { board: BOARD, translate: (t) => t });
    const live = busLiveIds(installation, POWER_HOOKS);
    const addresses = new Set<string>();
    for (const device of installation.devices) {
      if (isMainsType(device.type)) continue;
      assert.ok(live.has(device.id), `${device.type} is bus-live`);
      if (carriesIndividualAddress(device.type)) {
        assert.ok(device.ia, `${device.type} has an individual address`);
        assert.ok(!addresses.has(device.ia), `${device.ia} is used once`);
        addresses.add(device.ia);
      }
      if (!carriesGroupObjects(device.type)) continue;
      const linked = device.objects.filter((o) => o.gas.length > 0);
      assert.ok(linked.length > 0, `${device.type} takes part in the example`);
      for (const object of linked) {
        for (const ga of object.gas) {
          const group = installation.groups.find((g) => g.ga === ga);
          assert.ok(group, `${ga} of ${device.type}.${object.key} is in the list`);
          assert.ok(sameDptSize(group.dpt, object.dpt), `${ga} fits ${device.type}.${object.key}`);
        }
      }
    }
    // Every apparatus with a 230 V input is fed through its breaker, except loads behind a
    // switched output that is off.
    for (const device of installation.devices.filter((d) => ["power", "blind", "dimmer", "radiator"].includes(d.type))) {
      assert.ok(devicePowered(installation, device, POWER_HOOKS), `${device.type} has 230 V`);
    }
    // Saved and opened again, it is the same installation.
    const reopened = createInstallation();
    loadProjectData(reopened, JSON.parse(JSON.stringify(projectData(installation, TYPE_LOOKUPS))), TYPE_LOOKUPS);
    assert.equal(editableProjectText(reopened), editableProjectText(installation));
  });
}
