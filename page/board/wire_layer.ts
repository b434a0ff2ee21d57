// The wire layer: one vector drawing under the device boxes that holds the bus wires, the
// 230 V cables and their route handles. The bus and 230 V modules register their drawing;
// drags call redrawWires() on every pointer move, so drawers must be cheap.
const drawers: Array<() => void> = [];

export function onDrawWires(drawer: () => void): void {
  drawers.push(drawer);
}

export function redrawWires(): void {
  for (const draw of drawers) draw();
}
