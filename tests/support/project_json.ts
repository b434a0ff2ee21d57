// Small projects for browser tests, written as the page's own project files are: device and
// object records, 230 V cables, and the distribution board with its breaker and the bus supply
// that most lessons start from.
export type Json = Record<string, unknown>;

export function object(device: string, key: string, dpt: string, direction: "send" | "receive", gas: string[]): Json {
  return { id: `${device}o${key}`, key, name: key, dpt, direction, gas, state: 0 };
}

export function device(id: string, type: string, name: string, ia: string, x: number, y: number, params: Json, objects: Json[] = [], extra: Json = {}): Json {
  return { id, type, name, ia, x, y, program: false, params, objects, level: 0, position: 50, slatAngle: 0, moving: "", panelData: {}, ...extra };
}

export function cable(id: string, from: string, fromPort: string, to: string, toPort: string): Json {
  return { id, a: { deviceId: from, port: fromPort }, b: { deviceId: to, port: toPort }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" };
}

// d1 the distribution board, d2 its breaker QF1 and d3 the bus supply, both on rail 1.
export function boardWithSupply(): Json[] {
  return [
    device("d1", "distributionBoard", "Rozdzielnica", "", 30, 30, { rails: 2, modules: 18 }),
    device("d2", "mcb", "Wyłącznik nadprądowy", "", 120, 180, { curve: "B", ratedA: 16, poles: "1P", brand: "", designation: "QF1", closed: true }, [], {
      velBoardId: "d1",
      velBoardRail: 0,
      velBoardSlot: 1,
    }),
    device("d3", "power", "Zasilacz KNX", "", 240, 180, {}, [], { velBoardId: "d1", velBoardRail: 0, velBoardSlot: 5 }),
  ];
}
