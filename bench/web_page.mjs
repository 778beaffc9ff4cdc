// The web page's weight and its start: the size of each file the browser fetches (as stored and as gzip
// would send it), and the time from the start of navigation to the first frame the game drew, over several
// loads of the page in headless Chromium, each with a fresh profile.
//   scripts/web bench [LOADS]          (default 5 loads; prints a table, then one JSON line)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, openPage, waitFor } from '../tests/web/browser.mjs';
import { servePage } from '../tests/web/serve.mjs';

const pageDir = process.env.LUMO_WEB_PAGE;
const loads = Number(process.argv[2] ?? 5);
if (!pageDir || !Number.isInteger(loads) || loads < 1) {
  console.error('usage: LUMO_WEB_PAGE=DIR node bench/web_page.mjs [LOADS]   (scripts/web bench sets it up)');
  process.exit(2);
}

const files = ['index.html', 'lumo.js', 'lumo.wasm', 'lumo.data'];
const sizes = {};
for (const f of files) {
  const bytes = fs.readFileSync(path.join(pageDir, f));
  sizes[f] = {bytes: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length};
}

const {server, url} = await servePage(pageDir, 0);
const browser = await launchBrowser();
const firstFrame = [];
try {
  for (let i = 0; i < loads; ++i) {
    const {context, page} = await openPage(browser, url);
    const at = await waitFor(page, () => page.evaluate(() => lumo.firstFrameAt()), 'the first drawn frame', 30000);
    firstFrame.push(at);
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}

const sorted = [...firstFrame].sort((a, b) => a - b);
const median = sorted[Math.floor(sorted.length / 2)];
const kib = (n) => (n / 1024).toFixed(1).padStart(9);
console.log('file          KiB   gzip KiB');
let total = 0, totalGzip = 0;
for (const f of files) {
  total += sizes[f].bytes;
  totalGzip += sizes[f].gzip;
  console.log(`${f.padEnd(11)}${kib(sizes[f].bytes)}${kib(sizes[f].gzip)}`);
}
console.log(`${'total'.padEnd(11)}${kib(total)}${kib(totalGzip)}`);
console.log(`first drawn frame over ${loads} loads (ms from navigation): median ${median.toFixed(0)}, ` +
            `min ${sorted[0].toFixed(0)}, max ${sorted[sorted.length - 1].toFixed(0)}`);
console.log(JSON.stringify({sizes, firstFrameMs: {median, min: sorted[0], max: sorted[sorted.length - 1], loads}}));
