// Sound in the browser: started by the first touch, the lobby's music
// heard, every one of the game's files decoded by the browser and heard
// through the mix's limiter, and a sound asked for before its file is
// decoded heard once it is.
import fs from "node:fs";
import path from "node:path";
import * as t from "./lib.mjs";

// The loudest sample at the mix's end over `ms` milliseconds.
async function peak(page, ms) {
  return page.evaluate((ms) => new Promise((done) => {
    const a = Module.talvoAudio.analyser, buf = new Float32Array(a.fftSize);
    let top = 0;
    const end = performance.now() + ms;
    (function look() {
      a.getFloatTimeDomainData(buf);
      for (const v of buf) top = Math.max(top, Math.abs(v));
      if (performance.now() < end) setTimeout(look, 10); else done(top);
    })();
  }), ms);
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
  const music = await peak(page, 400);
  t.assert(music > 0.01, "the lobby's music is heard: peak " + music);

  // Every file: decoded and heard, one after another, with the music off.
  await page.evaluate(() => Module.talvoAudio.stopAll("s"));
  const files = fs.readdirSync(path.join(t.root, "assets/sounds")).sort();
  const quiet = [];
  for (const name of files) {
    const file = "/assets/sounds/" + name;
    const asked = await page.evaluate((file) => {
      const a = Module.talvoAudio;
      const waiting = !a.decoded.includes(file);
      a.play("test", file, false, 0.25, 0.25);  // full volume at the mix's pre-gain
      return { waiting, pending: a.voices.get("test") && a.voices.get("test").pending };
    }, file);
    // Asked for before it was decoded: it waits, then plays.
    if (asked.waiting) t.assert(asked.pending, name + " waits for its decoding");
    await page.waitForFunction((file) => Module.talvoAudio.decoded.includes(file), { timeout: 10000 }, file);
    const p = await peak(page, 250);
    if (!(p > 0.01)) quiet.push(`${name} (${p})`);
    t.assert(p <= 0.9 + 1e-3, `${name} stays under the limiter's ceiling: ${p}`);
    await page.evaluate(() => Module.talvoAudio.stop("test"));
  }
  const failed = await page.evaluate(() => Module.talvoAudio.failed);
  t.assert(failed.length === 0, "every file decodes: " + failed.join(", "));
  t.assert(quiet.length === 0, "every file is heard: " + quiet.join(", "));

  // Many loud sounds at once: the limiter holds the ceiling.
  await page.evaluate(() => {
    for (let i = 0; i < 12; i++) Module.talvoAudio.play("p" + i, "/assets/sounds/newRhit.mp3", false, 0.25, 0.25);
  });
  const burst = await peak(page, 300);
  t.assert(burst > 0.3 && burst <= 0.9 + 1e-3, "a burst is loud and never over -0.9 dBFS: " + burst);
}

export default [{ name: "sound: music and every effect decode and play through the limiter", run: sound }];
