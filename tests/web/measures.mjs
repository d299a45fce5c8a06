// The goals, measured in this run and printed at the end: the first frame
// within 1 s of navigation and within 2x the native start-up; the whole
// download at most 3 MB gzipped; the game's own CPU time a frame in the
// browser against native's over the same busy run; draw calls a frame.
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
  const times = [];
  for (let i = 0; i < 3; i++) {
    const page = await t.openGame(browser, url, t.phones.wide, [], "");
    await t.waitFrames(page);
    times.push(await page.evaluate(() => Module.talvo.shownAt));
    await page.close();
  }
  const nativeTimes = [await nativeStart(), await nativeStart(), await nativeStart()];
  const web = Math.min(...times), nat = Math.min(...nativeTimes);
  report.push(`goal: first frame ${web.toFixed(0)} ms after navigation (best of 3; within 1000 ms: ${goal(web <= 1000)})`);
  report.push(`goal: native start-up to first frame ${nat.toFixed(0)} ms; browser/native ${(web / nat).toFixed(2)} ` +
    `(within 2x: ${goal(web <= 2 * nat)})`);
  t.assert(web <= 1000, `the first frame takes ${web.toFixed(0)} ms`);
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

// A native bot run late in the game, replayed in the browser: the CPU time
// of the frames' steps there against the native replay's.
async function frameCost({ browser, url, report }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-busy-"));
  execFileSync(native, ["--headless", "--scene", "Stage", "--start-stage", "8", "--bot", "--seed", "3", "--frames", "900",
    "--data-dir", dir], { stdio: "ignore" });
  const shelf = path.join(dir, "replays");
  const file = path.join(shelf, fs.readdirSync(shelf).filter((n) => n.endsWith(".txt"))[0]);
  const recording = fs.readFileSync(file, "utf8");
  // Native: the same replay; its summary gives the run's own wall time.
  let best = Infinity;
  for (let i = 0; i < 5; i++) {
    const out = execFileSync(native, ["--headless", "--replay", file], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    best = Math.min(best, Number((out.match(/wall_s=([\d.]+)/) || [0, NaN])[1]) * 1000);
  }
  fs.rmSync(dir, { recursive: true, force: true });
  const frames = Number((recording.match(/^end (\d+)/m) || [0, 900])[1]);
  const nativeMs = best / frames;

  const page = await t.browserPage(browser, t.phones.wide, { "/busy.txt": recording });
  await t.goGame(page, url, ["--replay", "/busy.txt"]);
  await page.waitForFunction(() => Module.talvo.exitCode !== null, { timeout: 60000, polling: 250 });
  const v = await t.view(page);
  const webMs = v.frameMsSum / v.frames, drawMs = v.drawMsSum / v.frames;
  report.push(`measure: the game's own CPU time a frame over a late-stage run (${v.frames} frames): browser ` +
    `${webMs.toFixed(3)} ms, native ${nativeMs.toFixed(3)} ms (from its summary's wall time, 10 ms steps), ` +
    `ratio ${(webMs / nativeMs).toFixed(1)}; ` +
    `browser drawing ${drawMs.toFixed(3)} ms a frame, ${v.drawCalls} draw calls in the last frame`);
}

export default [
  { name: "measures: first frame after navigation and native start-up", run: startUp },
  { name: "measures: download size", run: download },
  { name: "measures: CPU time a frame, browser and native", run: frameCost },
];
