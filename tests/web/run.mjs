// The browser tests: node tests/web/run.mjs [NAME-FILTER]. Serves the site
// (build/web/site, or TALVO_SITE), drives headless Chromium with a phone's
// touch screen and prints one line per test, then the measured goals.
// Tests run a few at a time, each in its own browser (TALVO_WEB_JOBS, 4);
// the measures run alone afterwards, so their timings see a quiet machine.
// Exits 1 when a test fails.
import * as t from "./lib.mjs";
import touch from "./touch.mjs";
import background from "./background.mjs";
import sound from "./sound.mjs";
import sameGame from "./same-game.mjs";
import measures from "./measures.mjs";
import sameLook from "./same-look.mjs";

const filter = process.argv[2] || "";
const pick = (list) => list.filter((c) => c.name.includes(filter));
const parallel = pick([...touch, ...background, ...sound, ...sameGame, ...sameLook]);
const alone = pick(measures);
const jobs = Math.max(1, Number(process.env.TALVO_WEB_JOBS || 4));
const server = await t.startServer();
const ctx = { url: server.url, report: [] };
let failed = 0;
const started = Date.now();

async function runOne(c) {
  const t0 = Date.now();
  const browser = c.ownBrowser ? null : await t.launch();
  try {
    await c.run({ ...ctx, browser });
    console.log(`ok    ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL  ${c.name}: ${e.stack || e}`);
  } finally {
    if (browser) await browser.close();
  }
}

const queue = [...parallel];
await Promise.all(Array.from({ length: Math.min(jobs, queue.length) }, async () => {
  while (queue.length) await runOne(queue.shift());
}));
for (const c of alone) await runOne(c);
server.stop();
for (const line of ctx.report) console.log(line);
const n = parallel.length + alone.length;
console.log(`${n - failed} of ${n} browser tests passed in ${((Date.now() - started) / 1000).toFixed(0)} s`);
process.exit(failed ? 1 : 0);
