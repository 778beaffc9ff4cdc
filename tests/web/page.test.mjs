// The web page in headless Chromium (the system's browser, driven by playwright-core): the game starts, a
// classic level is played by real mouse clicks, the profile survives a reload, a damaged profile is kept
// aside, and the page's life and keys reach the game. Screenshots go to LUMO_WEB_OUT.
//   scripts/web test        (builds the page first; LUMO_WEB_PAGE names the built page)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser, openPage, waitFor } from './browser.mjs';
import { servePage } from './serve.mjs';

const pageDir = process.env.LUMO_WEB_PAGE;
const outDir = process.env.LUMO_WEB_OUT ?? path.join(pageDir ?? '.', '..', 'test-output');
let server, url, browser;

before(async () => {
  assert.ok(pageDir && fs.existsSync(path.join(pageDir, 'lumo.wasm')), 'LUMO_WEB_PAGE must name the built page');
  fs.mkdirSync(outDir, {recursive: true});
  ({server, url} = await servePage(pageDir, 0));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const state = (page) => page.evaluate(() => lumo.state());
const layers = async (page) => (await state(page)).layers;

// Clicks the first shown node of that name (or nameless picture), as a player's mouse would.
async function press(page, name) {
  const nodes = await waitFor(page, async () => {
    const found = await page.evaluate((n) => lumo.find(n), name);
    const shown = found.filter((f) => f.visible && f.enabled !== false);
    return shown.length ? shown : null;
  }, `"${name}" shown`);
  await page.mouse.click(nodes[0].x, nodes[0].y);
}

async function shot(page, name) {
  await page.screenshot({path: path.join(outDir, name)});
}

// The first run of a day puts up the free-coin gift and the sign-in calendar over the menu; take both.
async function throughDailyDialogs(page, {screenshot = false} = {}) {
  await waitFor(page, async () => (await layers(page)).includes('DailyAwardLayer'), 'the daily gift', 15000);
  if (screenshot) await shot(page, 'dialog-daily-gift.png');
  await press(page, 'get');
  await waitFor(page, async () => (await layers(page)).includes('AwardLayer'), 'the sign-in calendar');
  await press(page, 'ui_cat/btn_close.png');
  await waitFor(page, async () => {
    const l = await layers(page);
    return !l.includes('AwardLayer') && !l.includes('DailyAwardLayer');
  }, 'the daily dialogs closed');
}

async function startClassic(page) {
  await press(page, 'center_bear');
  await press(page, 'jingdianmoshi');
  return waitFor(page, async () => {
    const s = await state(page);
    return s.board && s.board.ready ? s : null;
  }, 'a classic board that takes taps', 20000);
}

test('the page plays a classic level and keeps the coins and the saved board across a reload', async () => {
  const {context, page, errors} = await openPage(browser, url);
  try {
    await waitFor(page, () => page.evaluate(() => lumo.ready()), 'the first drawn frame', 20000);
    assert.equal(await page.evaluate(() => lumo.audio()), 'none', 'no sound before the first touch');
    await waitFor(page, async () => (await layers(page)).includes('CenterLayer'), 'the main menu', 15000);
    await shot(page, 'menu.png');
    await throughDailyDialogs(page, {screenshot: true});
    assert.equal(await page.evaluate(() => lumo.audio()), 'running', 'sound starts with the first touch');
    const coins = (await state(page)).coins;
    assert.ok(coins > 0, 'the daily gifts gave coins');

    const before = await startClassic(page);
    await shot(page, 'level.png');
    const group = before.board.group;
    assert.ok(group, 'a fresh board has a group to tap');
    await page.mouse.click(group.x, group.y);
    const after = await waitFor(page, async () => {
      const s = await state(page);
      return s.board && s.board.ready && s.board.grid !== before.board.grid ? s : null;
    }, 'the board changed by the tap');
    const removed = [...after.board.grid].filter((c) => c === '0').length -
                    [...before.board.grid].filter((c) => c === '0').length;
    assert.equal(removed, group.size, 'the tapped group left the board');
    assert.ok(after.score > 0, 'the tap scored');

    // The browser's back gesture is the back key: in a level it pauses, and the paused board is saved.
    await page.evaluate(() => history.back());
    const paused = await waitFor(page, async () => {
      const s = await state(page);
      return s.layers.includes('PauseLayer') && s.store.save_cur_stars === after.board.grid ? s : null;
    }, 'the pause dialog and the saved board');
    await page.waitForTimeout(600);  // the dialog's entrance
    await shot(page, 'dialog-pause.png');
    await page.evaluate(() => lumo.persisted());

    await page.reload();
    await waitFor(page, () => page.evaluate(() => lumo.ready()), 'the first frame after the reload', 20000);
    const reloaded = await state(page);
    assert.equal(reloaded.coins, coins, 'the coins are kept');
    for (const key of ['save_cur_stars', 'save_cur_stars_enc']) {
      assert.equal(reloaded.store[key], paused.store[key], `${key} is kept`);
    }
    // And the game takes it up again: the classic button offers to continue, which puts the board back.
    await waitFor(page, async () => (await layers(page)).includes('CenterLayer'), 'the main menu again', 15000);
    await press(page, 'center_bear');
    await press(page, 'jingdianmoshi');
    await press(page, 'ContinueGame');
    const resumed = await waitFor(page, async () => {
      const s = await state(page);
      return s.board && s.board.ready ? s : null;
    }, 'the continued board', 20000);
    assert.equal(resumed.board.grid, after.board.grid, 'the board continues where it was left');
    assert.equal(resumed.score, after.score);
    assert.deepEqual(errors, [], 'no script errors');
  } finally {
    await context.close();
  }
});

test('a profile that cannot be read is kept aside and the game starts fresh', async () => {
  const {context, page, errors} = await openPage(browser, url);
  try {
    await throughDailyDialogs(page);  // the gifts write the profile
    assert.ok((await state(page)).coins > 0);
    await page.evaluate(() => lumo.persisted());
    // Damage the stored file while no game has it open: from another page of the same site, straight in
    // the browser's storage (one record per file, as the page's file system keeps them).
    await page.goto(url + 'lumo.js');  // shown as text: the game does not run
    await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open('/profile');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
        const files = tx.objectStore('FILE_DATA');
        const text = 'this is not a database, it is a damaged profile '.repeat(200);
        files.put({timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode(text)},
                  '/profile/profile.db');
        files.delete('/profile/profile.db-wal');
        files.delete('/profile/profile.db-shm');
        tx.oncomplete = () => { open.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
    }));
    await page.goto(url);
    await waitFor(page, () => page.evaluate(() => lumo.ready()), 'the first frame after the reload', 20000);
    await waitFor(page, async () => (await layers(page)).includes('CenterLayer'), 'the main menu', 15000);
    const files = await page.evaluate(() => Module.FS.readdir('/profile').filter((f) => !f.startsWith('.')));
    assert.ok(files.includes('profile.db'), 'a fresh profile');
    const aside = files.filter((f) => f.startsWith('profile.db.damaged-'));
    assert.equal(aside.length, 1, `the damaged file kept aside (${files.join(', ')})`);
    const kept = await page.evaluate((f) => Module.FS.readFile('/profile/' + f, {encoding: 'utf8'}), aside[0]);
    assert.ok(kept.startsWith('this is not a database'), 'kept as it was');
    assert.equal((await state(page)).coins, 0);
    assert.deepEqual(errors, [], 'no script errors');
  } finally {
    await context.close();
  }
});

test('the page going hidden is the background and Escape is the back key', async () => {
  const {context, page, errors} = await openPage(browser, url);
  try {
    await waitFor(page, async () => (await layers(page)).includes('CenterLayer'), 'the main menu', 25000);
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', {value: h, configurable: true});
      Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible', configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    const hiddenAt = (await state(page)).frames;
    await page.waitForTimeout(500);
    assert.equal((await state(page)).frames, hiddenAt, 'no frame steps while hidden');
    await setHidden(false);
    await waitFor(page, async () => (await state(page)).frames > hiddenAt + 10, 'frames step again when shown');

    await throughDailyDialogs(page);
    await page.keyboard.press('Escape');
    await waitFor(page, async () => (await layers(page)).includes('ExitLayer'), 'the exit dialog after Escape');
    assert.deepEqual(errors, [], 'no script errors');
  } finally {
    await context.close();
  }
});
