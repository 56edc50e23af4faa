// Opens the remote-control page served by the running program in headless
// Chromium at a phone's size, pairs with the code, presses Play and Next
// bookmark, pauses, switches Follow Voice on and presses Play, and reports what the page showed (one JSON line on
// stdout).
//   node remote_page.mjs <page url> <code> <screenshot dir> [chromium path]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, code, shotDir, chromium = '/usr/bin/chromium'] = process.argv.slice(2);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-chromium-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
         '--disable-component-update', '--disable-sync', '--no-first-run',
         `--user-data-dir=${profile}`],
});
const result = {};
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  page.on('response', (r) => { if (r.status() >= 400) consoleErrors.push(`${r.status()} ${r.url()}`); });

  const first = await page.goto(url, { waitUntil: 'load' });
  result.first_status = first.status();
  await page.screenshot({ path: path.join(shotDir, 'remote_pair.png') });
  await page.type('#code', code);
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#pair')]);
  // The pairing form itself came with a 401; from here on nothing may fail.
  consoleErrors.length = 0;
  await page.waitForFunction(() => document.querySelector('#status').textContent === 'Connected',
                             { timeout: 20000 });
  await page.waitForFunction(() => /\d+:\d\d/.test(document.querySelector('#time-left').textContent),
                             { timeout: 20000 });
  result.time_left_before = await page.$eval('#time-left', (e) => e.textContent);
  result.bookmarks = await page.$$eval('#bookmarks li', (l) => l.map((e) => e.textContent));

  await page.tap('#btn-play');
  await page.waitForFunction(() => document.querySelector('#btn-play').textContent === 'Pause',
                             { timeout: 20000 });
  await page.tap('#btn-next');
  await page.waitForFunction(() => document.querySelector('#bookmark-now').textContent.trim().length > 1,
                             { timeout: 20000 });
  result.bookmark_now = await page.$eval('#bookmark-now', (e) => e.textContent);
  // The bar follows the prompt as it moves.
  await page.waitForFunction(() => parseFloat(document.querySelector('#position-bar').style.width) > 0,
                             { timeout: 20000 });
  result.time_left = await page.$eval('#time-left', (e) => e.textContent);
  result.play_label = await page.$eval('#btn-play', (e) => e.textContent);
  // Paused from the page: the slider keeps its place.
  result.slider_playing = await page.$eval('#speed', (e) => Number(e.value));
  await page.tap('#btn-play');
  await page.waitForFunction(() => document.querySelector('#btn-play').textContent === 'Play',
                             { timeout: 20000 });
  result.slider_paused = await page.$eval('#speed', (e) => Number(e.value));
  // Follow Voice from the page: on once the script's model is built, and
  // the page's own Play takes the scroll back (voice follow detaches).
  await page.tap('#btn-voice');
  await page.waitForFunction(() => document.querySelector('#btn-voice').classList.contains('on'),
                             { timeout: 90000 });
  result.voice_label = await page.$eval('#btn-voice', (e) => e.textContent);
  result.status_after_voice = await page.$eval('#status', (e) => e.textContent);
  await page.tap('#btn-play');
  await page.waitForFunction(() => !document.querySelector('#btn-voice').classList.contains('on'),
                             { timeout: 20000 });
  result.voice_label_after_play = await page.$eval('#btn-voice', (e) => e.textContent);
  result.voice_note = await page.$eval('#voice-note', (e) => e.textContent);
  result.console_errors = consoleErrors;
  await page.screenshot({ path: path.join(shotDir, 'remote_page.png') });
  result.ok = true;
} catch (e) {
  result.ok = false;
  result.error = String(e && e.stack || e);
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
process.exit(result.ok ? 0 : 1);
