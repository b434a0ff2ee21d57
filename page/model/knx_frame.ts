// A group telegram as it travels on KNX TP1: the standard frame (control field, source,
// destination, address type + hop count + length, TPCI/APCI with the data) and its check byte,
// the inverted XOR of all the bytes before it. The monitor's detail pane shows these bytes.
import { individualAddressValue } from "./address_syntax.ts";
import { normaliseGroupAddress } from "./couplers.ts";
import { dptBits } from "./dpt_catalog.ts";

export type FrameService = "read" | "response" | "write";

export interface FrameTelegram {
  source: string; // individual address A.L.D
  ga: string; // group address M/S/U
  service: FrameService;
  dpt: string;
  value: number; // the value on the simulated bus (raw for 5.x and 7.x, °C for 9.001)
  hopCount?: number; // 0–7, 6 when left out
}

export interface TpFrame {
  bytes: number[]; // the frame without its check byte
  check: number;
  control: number;
  source: number;
  destination: number;
  hopCount: number;
  length: number; // bytes after the TPCI octet
  apci: number; // 4-bit application service: 0 read, 1 response, 2 write
  data: number[]; // the data bytes after the APCI (empty for values of at most 6 bits)
}

// Standard frame, not repeated, priority low.
const CONTROL_LOW = 0xbc;
const APCI: Record<FrameService, number> = { read: 0, response: 1, write: 2 };

// The 16-bit form of a three-level group address (5/3/8 bits), null when it is not one.
export function groupAddressValue(text: string): number | null {
  const ga = normaliseGroupAddress(text);
  if (!ga) return null;
  const [main, middle, sub] = ga.split("/").map(Number) as [number, number, number];
  return (main << 11) | (middle << 8) | sub;
}

export function checkByte(bytes: readonly number[]): number {
  let xor = 0;
  for (const byte of bytes) xor ^= byte;
  return ~xor & 0xff;
}

// The 2-byte KNX float: sign, 4-bit exponent, 11-bit two's complement mantissa of value × 100.
export function knxFloat16(value: number): [number, number] {
  let mantissa = Math.round((Number.isFinite(value) ? value : 0) * 100);
  let exponent = 0;
  while ((mantissa < -2048 || mantissa > 2047) && exponent < 15) {
    mantissa = Math.round(mantissa / 2);
    exponent += 1;
  }
  mantissa = Math.max(-2048, Math.min(2047, mantissa));
  const raw = (mantissa < 0 ? 0x8000 : 0) | (exponent << 11) | (mantissa & 0x7ff);
  return [raw >> 8, raw & 0xff];
}

// Values of up to 6 bits ride in the APCI octet; larger ones follow it.
function valueBytes(dpt: string, value: number): { small: number; data: number[] } {
  const v = Number.isFinite(value) ? value : 0;
  const bits = dptBits(dpt) ?? 8;
  if (bits === 1) return { small: v ? 1 : 0, data: [] };
  if (bits <= 6) return { small: Math.round(v) & ((1 << bits) - 1), data: [] };
  if (dpt.startsWith("9.")) return { small: 0, data: knxFloat16(v) };
  if (bits === 16) {
    const raw = Math.round(v) & 0xffff;
    return { small: 0, data: [raw >> 8, raw & 0xff] };
  }
  return { small: 0, data: [Math.round(v) & 0xff] };
}

// The frame of a group telegram; null when an address cannot be written on the bus.
export function tpFrame(telegram: FrameTelegram): TpFrame | null {
  const source = individualAddressValue(telegram.source);
  const destination = groupAddressValue(telegram.ga);
  if (source === null || destination === null) return null;
  const hopCount = Math.max(0, Math.min(7, Math.round(telegram.hopCount ?? 6)));
  const apci = APCI[telegram.service];
  const { small, data } = telegram.service === "read" ? { small: 0, data: [] } : valueBytes(telegram.dpt, telegram.value);
  const length = 1 + data.length;
  // Unnumbered data (TPCI 0), the APCI's upper two bits in the TPCI octet.
  const tpci = apci >> 2;
  const apciLow = ((apci & 0x03) << 6) | small;
  const bytes = [
    CONTROL_LOW,
    source >> 8,
    source & 0xff,
    destination >> 8,
    destination & 0xff,
    0x80 | (hopCount << 4) | length,
    tpci,
    apciLow,
    ...data,
  ];
  return { bytes, check: checkByte(bytes), control: CONTROL_LOW, source, destination, hopCount, length, apci, data };
}

export function hexBytes(bytes: readonly number[]): string {
  return bytes.map((b) => b.toString(16).toUpperCase().padStart(2, "0")).join(" ");
}

export const APCI_NAMES: Record<FrameService, string> = {
  read: "A_GroupValue_Read",
  response: "A_GroupValue_Response",
  write: "A_GroupValue_Write",
};
