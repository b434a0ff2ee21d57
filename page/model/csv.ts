// Comma-separated text as spreadsheets read it: UTF-8 with a byte-order mark (so Polish letters
// open correctly), CRLF line ends, and a field quoted when it holds a comma, a quote or a line
// break, its quotes doubled.
export function csvField(text: string): string {
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function csvText(header: readonly string[], rows: ReadonlyArray<readonly string[]>): string {
  const lines = [header, ...rows].map((fields) => fields.map(csvField).join(","));
  return `\uFEFF${lines.join("\r\n")}\r\n`;
}
