// The wire layer: one vector drawing under the device boxes that holds the bus wires, the
// 230 V cables and their route handles. The bus and 230 V modules register their drawing;
// drags call redrawWires() on every pointer move, so drawers must be cheap. A drag names the
// devices it moved since the last drawing: a drawer may then leave alone whatever does not
// touch them.
type Drawer = (moved?: ReadonlySet<string>) => void;
const drawers: Drawer[] = [];

export function onDrawWires(drawer: Drawer): void {
  drawers.push(drawer);
}

export function redrawWires(moved?: ReadonlySet<string>): void {
  for (const draw of drawers) draw(moved);
}
