// Sound in the browser: started by the first touch, the lobby's music
// heard, every one of the game's files decoded by the browser and heard
// through the mix's limiter (a meter on the limiter's output sees every
// sample), and a sound asked for before its file is decoded heard once it is.
import fs from "node:fs";
import path from "node:path";
import * as t from "./lib.mjs";

// The loudest sample out of the limiter while `start` plays, until the
// voice `voice` ends (or `ms` pass): every sample the mix made counts.
async function loudest(page, start, voice, ms = 1200) {
  return page.evaluate((start, voice, ms) => new Promise((done) => {
    const a = Module.talvoAudio;
    a.peak = 0;
    new Function(start)();
    const end = performance.now() + ms;
    // The limiter's callback runs a block or two behind the graph: once the
    // voice has ended, a little longer.
    (function look() {
      if ((voice && !a.playing(voice)) || performance.now() > end) setTimeout(() => done(a.peak), 250);
      else setTimeout(look, 20);
    })();
  }), start, voice, ms);
}

async function sound({ browser, url }) {
  const page = await t.openGame(browser, url, t.phones.wide);
  await t.waitFrames(page);
  // The first touch starts the sound where the browser holds it back
  // (headless Chromium may not), on the lobby's empty floor.
  const f = new t.Fingers(page);
  await f.tap(1, await t.canvasPoint(page, 960, 560));
  await page.waitForFunction(() => Module.talvoAudio.ctx.state === "running", { timeout: 5000 });
  // The lobby's music, from the game itself.
  await page.waitForFunction(() => Module.talvoAudio.decoded.some((f) => f.endsWith("lobby.ogg")), { timeout: 10000 });
  const music = await loudest(page, "", null, 500);
  t.assert(music > 0.01, "the lobby's music is heard: peak " + music);

  // Every file: decoded and heard, one after another, with the music off.
  await page.evaluate(() => Module.talvoAudio.stopAll("s"));
  const files = fs.readdirSync(path.join(t.root, "assets/sounds")).sort();
  const quiet = [];
  for (const name of files) {
    const file = "/assets/sounds/" + name;
    // Asked for before it was decoded (none of these is yet but the music):
    // it waits, then plays.
    const waiting = await page.evaluate((file) => !Module.talvoAudio.decoded.includes(file), file);
    const p = await loudest(page, `Module.talvoAudio.play("test", "${file}", false, 0.25, 0.25);` +
      `window.waited = Module.talvoAudio.voices.get("test").pending;`, "test");
    if (waiting) t.assert(await page.evaluate(() => window.waited), name + " waits for its decoding");
    if (!(p > 0.01)) quiet.push(`${name} (${p})`);
    t.assert(p <= 0.9 + 1e-3, `${name} stays under the limiter's ceiling: ${p}`);
    await page.evaluate(() => Module.talvoAudio.stop("test"));
  }
  const failed = await page.evaluate(() => Module.talvoAudio.failed);
  t.assert(failed.length === 0, "every file decodes: " + failed.join(", "));
  t.assert(quiet.length === 0, "every file is heard: " + quiet.join(", "));

  // Many loud sounds at once: the limiter holds the ceiling.
  const burst = await loudest(page,
    `for (let i = 0; i < 12; i++) Module.talvoAudio.play("p" + i, "/assets/sounds/newRhit.mp3", false, 0.25, 0.25);`,
    "p0");
  t.assert(burst > 0.3 && burst <= 0.9 + 1e-3, "a burst is loud and never over -0.9 dBFS: " + burst);
}

export default [{ name: "sound: music and every effect decode and play through the limiter", run: sound }];
