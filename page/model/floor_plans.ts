// Floor plans under the board: the five ready plans with their rooms, the uploaded picture's
// size on the board, and the check every background passes (upload, width change, load).
import type { Background } from "./installation.ts";
import { checkBackground, ProjectLoadError } from "./project_document.ts";

export interface Room {
  x: number;
  y: number;
  width: number;
  height: number;
  label: string;
}

export interface FloorPlan {
  id: string;
  name: string;
  width: number;
  height: number;
  rooms: readonly Room[];
}

const room = (x: number, y: number, width: number, height: number, label: string): Room => ({ x, y, width, height, label });

export const FLOOR_PLANS: readonly FloorPlan[] = [
  { id: "room", name: "Pokój", width: 1200, height: 850, rooms: [room(60, 60, 1080, 730, "Pokój")] },
  {
    id: "studio",
    name: "Kawalerka",
    width: 1600,
    height: 1050,
    rooms: [
      room(60, 60, 1000, 650, "Salon"),
      room(1060, 60, 480, 410, "Kuchnia"),
      room(1060, 470, 480, 520, "Łazienka"),
      room(60, 710, 1000, 280, "Hol"),
    ],
  },
  {
    id: "apartment",
    name: "Mieszkanie",
    width: 2100,
    height: 1400,
    rooms: [
      room(60, 60, 900, 790, "Salon"),
      room(960, 60, 480, 490, "Kuchnia"),
      room(1440, 60, 600, 490, "Sypialnia"),
      room(960, 550, 1080, 300, "Hol"),
      room(60, 850, 660, 490, "Sypialnia"),
      room(720, 850, 720, 490, "Sypialnia"),
      room(1440, 850, 600, 490, "Łazienka"),
    ],
  },
  {
    id: "house",
    name: "Dom",
    width: 2500,
    height: 1700,
    rooms: [
      room(60, 60, 1040, 860, "Salon"),
      room(1100, 60, 640, 540, "Kuchnia"),
      room(1740, 60, 700, 540, "Sypialnia"),
      room(1100, 600, 1340, 320, "Hol"),
      room(60, 920, 720, 720, "Garaż"),
      room(780, 920, 540, 720, "Pracownia"),
      room(1320, 920, 620, 720, "Sypialnia"),
      room(1940, 920, 500, 720, "Łazienka"),
    ],
  },
  {
    id: "office",
    name: "Biuro",
    width: 3000,
    height: 1800,
    rooms: [
      room(60, 60, 1000, 700, "Pracownia"),
      room(1060, 60, 940, 700, "Pracownia"),
      room(2000, 60, 940, 700, "Sala spotkań"),
      room(60, 760, 2880, 300, "Hol"),
      room(60, 1060, 680, 680, "Recepcja"),
      room(740, 1060, 620, 680, "Biuro"),
      room(1360, 1060, 640, 680, "Sala spotkań"),
      room(2000, 1060, 440, 680, "Kuchnia"),
      room(2440, 1060, 500, 340, "Łazienka"),
      room(2440, 1400, 500, 340, "Magazyn"),
    ],
  },
];

export function floorPlan(id: string): FloorPlan | undefined {
  return FLOOR_PLANS.find((plan) => plan.id === id);
}

// The picture's size in board units; the grid has none.
export function backgroundSize(background: Background): { width: number; height: number } {
  if (background.kind === "image") return { width: background.width, height: background.height };
  if (background.kind === "preset") {
    const plan = floorPlan(background.id);
    if (plan) return { width: plan.width, height: plan.height };
  }
  return { width: 0, height: 0 };
}

// The width the "Szerokość podkładu" field shows: the grid counts as 1200.
export function shownBackgroundWidth(background: Background): number {
  return backgroundSize(background).width || 1200;
}

export const BACKGROUND_ERROR = "Nie można odczytać podkładu";
export const UPLOAD_TYPES = ["image/png", "image/jpeg", "image/webp"];
export const UPLOAD_LIMIT = 5 * 1024 * 1024;

export type Checked = { background: Background } | { error: string };

export function validateBackground(record: unknown): Checked {
  try {
    return { background: checkBackground(record) };
  } catch (error) {
    if (error instanceof ProjectLoadError) return { error: BACKGROUND_ERROR };
    throw error;
  }
}

// An uploaded picture lies 1600 units wide on the board, its height in proportion.
export function uploadedBackground(data: string, pictureWidth: number, pictureHeight: number): Checked {
  if (!(pictureWidth > 0) || !(pictureHeight > 0)) return { error: BACKGROUND_ERROR };
  return validateBackground({ kind: "image", data, width: 1600, height: Math.round((1600 * pictureHeight) / pictureWidth) });
}

// A new width keeps the picture's proportions; a width outside 100…10000 changes nothing.
export function resizedBackground(background: Background, width: number): Background | null {
  if (background.kind !== "image" || !Number.isFinite(width) || width < 100 || width > 10_000) return null;
  const next = { ...background, width, height: (background.height * width) / background.width };
  const checked = validateBackground(next);
  return "background" in checked ? checked.background : null;
}

function escapeXml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// A plan drawn from its room table: walls around each room, a door gap in each room's lower
// wall, the room's name in its middle.
export function floorPlanSvg(plan: FloorPlan, translate: (text: string) => string): string {
  const rooms = plan.rooms
    .map((r) => {
      const door = Math.min(90, r.width / 4);
      const doorX = r.x + r.width / 2 - door / 2;
      return (
        `<rect x="${r.x}" y="${r.y}" width="${r.width}" height="${r.height}" fill="#fbfaf6" stroke="#8d969f" stroke-width="10"/>` +
        `<line x1="${doorX}" y1="${r.y + r.height}" x2="${doorX + door}" y2="${r.y + r.height}" stroke="#fbfaf6" stroke-width="12"/>` +
        `<text x="${r.x + r.width / 2}" y="${r.y + r.height / 2}" text-anchor="middle" dominant-baseline="middle" ` +
        `font-size="34" font-weight="600" fill="#a3acb4" letter-spacing="2">${escapeXml(translate(r.label))}</text>`
      );
    })
    .join("");
  return (
    `<svg class="floorPlan" xmlns="http://www.w3.org/2000/svg" width="${plan.width}" height="${plan.height}" ` +
    `viewBox="0 0 ${plan.width} ${plan.height}"><rect width="${plan.width}" height="${plan.height}" fill="#eef0ea"/>${rooms}</svg>`
  );
}
