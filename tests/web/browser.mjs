// The system's Chromium, headless, through playwright-core (no browser download: the driver is pointed at
// the chromium found on PATH, or at LUMO_CHROMIUM).
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import path from 'node:path';

const require = createRequire(path.join(process.env.LUMO_NODE_MODULES ?? path.resolve('node_modules'), 'x.js'));
const { chromium } = require('playwright-core');

export function findChromium() {
  if (process.env.LUMO_CHROMIUM) return process.env.LUMO_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium on PATH (scripts/setup installs Debian\'s chromium; LUMO_CHROMIUM names another)');
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      // This machine's network is closed: no background traffic, no component updates.
      '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // WebGL on the CPU (SwiftShader), since there is no GPU.
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      // Sound may start without a user gesture in tests only if the page asks; the page waits for one.
      '--autoplay-policy=user-gesture-required',
    ],
  });
}

// A fresh profile (its own IndexedDB) with a phone-shaped window; page errors are collected.
export async function openPage(browser, url, viewport = {width: 360, height: 640}) {
  const context = await browser.newContext({viewport});
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return {context, page, errors};
}

// Polls `check` until it answers something truthy (which is returned) or `timeout` ms pass.
export async function waitFor(page, check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
    } catch (e) {
      last = undefined;  // the page is between two loads
    }
    if (last) return last;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await page.waitForTimeout(50);
  }
}
