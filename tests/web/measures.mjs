// The goals, measured in this run and printed at the end (timings are
// reported, not asserted: they drift with the machine's load): the first
// frame within 1 s of navigation and within 2x the native start-up; the
// whole download at most 3 MB gzipped (asserted); the game's own CPU time a
// frame at the peak in the browser against native's; draw calls a frame.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import * as t from "./lib.mjs";
import { native } from "./same-game.mjs";

const goal = (ok) => (ok ? "met" : "NOT MET");

// From starting the native game (a 1280x720 window, SDL's offscreen
// driver) to its first frame on screen, as its --timing line tells.
function nativeStart() {
  return new Promise((resolve, reject) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-start-"));
    const t0 = process.hrtime.bigint();
    const p = spawn(native, ["--timing", "--frames", "3", "--window", "1280x720", "--data-dir", dir, "--offline"], {
      env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" },
      stdio: ["ignore", "pipe", "ignore"],
    });
    let out = "", ms = null;
    p.stdout.on("data", (d) => {
      out += d;
      if (ms === null && out.includes("first frame shown")) ms = Number(process.hrtime.bigint() - t0) / 1e6;
    });
    p.on("exit", () => {
      fs.rmSync(dir, { recursive: true, force: true });
      ms === null ? reject(new Error("the native game showed no frame:\n" + out)) : resolve(ms);
    });
  });
}

async function startUp({ browser, url, report }) {
  // Served once first, so the server's compressed copies are ready.
  const warm = await t.openGame(browser, url, t.phones.wide);
  await t.waitFrames(warm);
  await warm.close();
  const loads = [];
  for (let i = 0; i < 3; i++) {
    const page = await t.openGame(browser, url, t.phones.wide, []);
    await t.waitFrames(page);
    // The steps the backend marks on the page's timeline (WebApp.cpp).
    loads.push(await page.evaluate(() => {
      const at = (name) => (performance.getEntriesByName(name)[0] || { startTime: NaN }).startTime;
      return { shown: Module.talvo.shownAt, main: at("talvo:main"), view: at("talvo:view"), scene: at("talvo:scene") };
    }));
    await page.close();
  }
  const nativeTimes = [await nativeStart(), await nativeStart(), await nativeStart()];
  const floor = await bareFloor(browser);
  const best = loads.reduce((a, b) => (b.shown < a.shown ? b : a));
  const web = best.shown, nat = Math.min(...nativeTimes);
  report.push(`goal: first frame ${web.toFixed(0)} ms after navigation (best of 3; within 1000 ms: ${goal(web <= 1000)}); ` +
    `its steps: main ${best.main.toFixed(0)} ms, view made +${(best.view - best.main).toFixed(0)}, ` +
    `lobby built +${(best.scene - best.view).toFixed(0)}, its first frame drawn +${(best.shown - best.scene).toFixed(0)}`);
  report.push(`goal: native start-up to first frame ${nat.toFixed(0)} ms; browser/native ${(web / nat).toFixed(2)} ` +
    `(within 2x: ${goal(web <= 2 * nat)})`);
  report.push(`measure: the browser's own floor in this run: a bare page's first WebGL frame ${floor.plain.toFixed(0)} ms ` +
    `after navigation, ${floor.wasm.toFixed(0)} ms when it also compiles the game's code as it streams in ` +
    `(${(floor.wasm / nat).toFixed(2)} x the native start-up); the game's first frame ${(web / floor.wasm).toFixed(2)} x that`);
}

// The least a page of this code can do before a frame is on screen: the
// bare page (tests/web/bare) served the same way, best of three, plain and
// compiling the game's wasm.
async function bareFloor(browser) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-bare-"));
  fs.copyFileSync(path.join(t.root, "tests/web/bare/index.html"), path.join(dir, "index.html"));
  fs.copyFileSync(path.join(t.site, "talvo.wasm"), path.join(dir, "talvo.wasm"));
  const server = await t.startServer(dir);
  try {
    const best = async (query) => {
      let ms = Infinity;
      for (let i = 0; i < 4; i++) {  // the first load warms the server's gzip copies
        const page = await t.browserPage(browser, t.phones.wide);
        await page.goto(server.url + query, { waitUntil: "load" });
        await page.waitForFunction(() => window.bare.shownAt >= 0, { timeout: 20000 });
        const at = await page.evaluate(() => window.bare.shownAt);
        if (i > 0) ms = Math.min(ms, at);
        await page.close();
      }
      return ms;
    };
    return { plain: await best(""), wasm: await best("?wasm=1") };
  } finally {
    server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function download({ report }) {
  let raw = 0, gz = 0;
  const rows = [];
  for (const name of fs.readdirSync(t.site).sort()) {
    const data = fs.readFileSync(path.join(t.site, name));
    const packed = zlib.gzipSync(data, { level: 9 }).length;
    raw += data.length;
    gz += packed;
    rows.push(`${name} ${(packed / 1024).toFixed(0)} KB`);
  }
  const mb = gz / 1024 / 1024;
  report.push(`goal: download ${mb.toFixed(2)} MB gzipped (${(raw / 1024 / 1024).toFixed(2)} MB as stored; ` +
    `at most 3 MB: ${goal(mb <= 3)}): ${rows.join(", ")}`);
  t.assert(mb <= 3, `the download is ${mb.toFixed(2)} MB gzipped`);
}

// The peak's field (bench/Peak.h) timed in the browser, drawn through WebGL,
// and natively without drawing, in this same run.
async function peak({ browser, url, report }) {
  const frames = 300;
  const page = await t.browserPage(browser, t.phones.wide);
  await page.goto(url + `?nosw=1&peak=${frames}`);
  await page.waitForFunction(() => Module.talvoPeak, { timeout: 60000, polling: 250 });
  const web = await page.evaluate(() => Module.talvoPeak);
  const out = execFileSync(native, [], { encoding: "utf8", env: { ...process.env, TALVO_PEAK_FRAMES: String(frames) } });
  const nat = JSON.parse(out.slice(out.indexOf("{")));
  t.assert(web.enemies === 70 && web.heroAlive && nat.enemies === 70, "both fields are the peak");
  const ratio = web.stepMs / nat.stepMs;
  report.push(`goal: the game's own CPU time a frame at the peak: browser ${web.stepMs.toFixed(3)} ms, native ` +
    `${nat.stepMs.toFixed(3)} ms: ${ratio.toFixed(2)} x (at most 2 x: ${goal(ratio <= 2)}); drawing it through ` +
    `WebGL ${web.drawMs.toFixed(2)} ms of CPU a frame in ${web.drawCalls} draw calls ` +
    `(${web.uploads} texture uploads, ${(web.uploadedBytes / 1024).toFixed(0)} KB, over the ${frames} frames; ` +
    `${web.lateUploads} after the first second)`);
}

export default [
  { name: "measures: first frame after navigation and native start-up", run: startUp },
  { name: "measures: download size", run: download },
  { name: "measures: CPU time a frame at the peak, browser and native", run: peak },
];
