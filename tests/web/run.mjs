// The browser tests: node tests/web/run.mjs [NAME-FILTER]. Serves the site
// (build/web/site, or TALVO_SITE), drives headless Chromium with a phone's
// touch screen and prints one line per test, then the measured goals.
// Exits 1 when a test fails.
import * as t from "./lib.mjs";
import touch from "./touch.mjs";
import background from "./background.mjs";
import sound from "./sound.mjs";
import sameGame from "./same-game.mjs";
import measures from "./measures.mjs";
import sameLook from "./same-look.mjs";

const filter = process.argv[2] || "";
const tests = [...touch, ...background, ...sound, ...sameGame, ...sameLook, ...measures].filter((c) => c.name.includes(filter));
const server = await t.startServer();
const ctx = { url: server.url, report: [] };
let failed = 0;
const started = Date.now();
for (const c of tests) {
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
server.stop();
for (const line of ctx.report) console.log(line);
console.log(`${tests.length - failed} of ${tests.length} browser tests passed in ${((Date.now() - started) / 1000).toFixed(0)} s`);
process.exit(failed ? 1 : 0);
