// Builds the page into ONE self-contained document: the TypeScript bundle, the styles and the
// images all inline in build/page/index.html, which the host embeds in its executable.
import { build } from "esbuild";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const out = process.argv[2] ?? join(root, "build/page/index.html");

const common = {
  bundle: true,
  // KNXLAB_PAGE_READABLE=1 keeps names, for reading profiles.
  minify: process.env.KNXLAB_PAGE_READABLE !== "1",
  write: false,
  legalComments: "none",
  loader: { ".png": "dataurl", ".jpg": "dataurl", ".svg": "dataurl", ".woff2": "dataurl" },
  logLevel: "warning",
};

const [script, styles] = await Promise.all([
  build({ ...common, entryPoints: [join(root, "page/main.ts")], format: "iife", target: "es2022" }),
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
await mkdir(dirname(out), { recursive: true });
await writeFile(out, page);
console.log(`page: ${out} (${page.length} bytes)`);
