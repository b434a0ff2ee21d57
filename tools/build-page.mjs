// Builds the page into ONE self-contained document: the TypeScript bundle, the styles and the
// images all inline in build/page/index.html, which the host embeds in its executable. The
// page also carries the launcher of its HTML export (launcher/, built by `make launcher`) as
// gzip-compressed bytes in base64.
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = process.argv[2] ?? join(root, "build/page/index.html");

// KNXLAB_LAUNCHER names a launcher built elsewhere; otherwise make brings ours up to date.
async function launcherBase64() {
  let path = process.env.KNXLAB_LAUNCHER;
  if (!path) {
    path = join(root, "build/launcher/knxlab-launcher.exe");
    const made = spawnSync("make", ["--no-print-directory", "-s", "-C", root, "build/launcher/knxlab-launcher.exe"], {
      stdio: "inherit",
    });
    if (made.status !== 0) throw new Error("the launcher did not build (make launcher needs mingw-w64)");
  }
  return gzipSync(await readFile(path), { level: 9 }).toString("base64");
}

const common = {
  bundle: true,
  // KNXLAB_PAGE_READABLE=1 keeps names, for reading profiles.
  minify: process.env.KNXLAB_PAGE_READABLE !== "1",
  write: false,
  legalComments: "none",
  loader: { ".png": "dataurl", ".jpg": "dataurl", ".svg": "dataurl", ".woff2": "dataurl" },
  logLevel: "warning",
};

const launcher = await launcherBase64();
const [script, styles] = await Promise.all([
  build({
    ...common,
    entryPoints: [join(root, "page/main.ts")],
    format: "iife",
    target: "es2022",
    define: { KNXLAB_LAUNCHER_GZIP_BASE64: JSON.stringify(launcher) },
  }),
  build({ ...common, entryPoints: [join(root, "page/styles/index.css")] }),
]);

const shell = await readFile(join(root, "page/index.html"), "utf8");
// A "</script" inside the bundle would end the element early; the escaped form means the same.
const js = script.outputFiles[0].text.replace(/<\/script/gi, "<\\/script");
const css = styles.outputFiles[0].text.replace(/<\/style/gi, "<\\/style");
const page = shell
  .replace("<!--styles-->", () => `<style>${css}</style>`)
  .replace("<!--script-->", () => `<script>${js}</script>`);
if (page === shell || !page.includes("</head>")) {
  throw new Error("page/index.html must hold </head> and the <!--styles--> and <!--script--> marks");
}
// The export searches its page for the host's desktop statement, the launcher splits its file
// at the last marker line, and an autonomous boot is told by its statement: the page's own
// text must hold none of them.
for (const [what, text] of [
  ["the host's desktop statement", "window.__KNX_DESKTOP__=true;"],
  ["the autonomous boot statement", "window.__KNX_AUTONOMOUS__=true;"],
  ["the HTML export's marker line", "\nMFKNX-AUTONOMOUS-HTML-V1\n"],
]) {
  if (page.includes(text)) throw new Error(`the built page holds ${what}`);
}
await mkdir(dirname(out), { recursive: true });
await writeFile(out, page);
console.log(`page: ${out} (${page.length} bytes)`);
