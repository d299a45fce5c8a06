// What the browser tests share: the site's server, headless Chromium with a
// landscape phone's touch screen, real touches over the DevTools protocol,
// and the game's state read through the module's test hook.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const site = process.env.TALVO_SITE || path.join(root, "build/web/site");

// The two phones the game is shown on: CSS pixels and device-pixel ratio.
export const phones = {
  wide: { width: 2400, height: 1080, deviceScaleFactor: 1 },
  small: { width: 915, height: 412, deviceScaleFactor: 2.625 },
};

export async function startServer(dir = site) {
  const proc = spawn("python3", [path.join(root, "tools/serve-web"), "--port", "0", dir], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let out = "";
    proc.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
    proc.on("exit", (c) => reject(new Error("the server ended: " + c)));
  });
  return { url, stop: () => proc.kill() };
}

// A fresh profile unless one is given (a browser restart keeps its folder).
export async function launch(profile) {
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), "talvo-chromium-"));
  const args = [
    "--enable-unsafe-swiftshader", // WebGL on the CPU: there is no GPU here
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-quic",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--autoplay-policy=user-gesture-required",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: process.env.TALVO_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir,
    args,
  });
  browser.profile = userDataDir;
  return browser;
}

// A page as a landscape phone shows it; `files` are put in the game's file
// system before it starts.
export async function browserPage(browser, phone, files = null) {
  const page = await browser.newPage();
  await page.emulate({
    viewport: { ...phone, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent:
      "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
  });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  page.logs = [];
  page.on("console", (m) => page.logs.push(m.text()));
  if (files) await page.evaluateOnNewDocument((f) => { window.talvoGivenFiles = f; }, files);
  page.cdp = await page.createCDPSession();
  return page;
}

// Goes to the game with its flags (`args`).
export async function goGame(page, baseUrl, args = []) {
  const q = new URLSearchParams();
  for (const a of args) q.append("arg", a);
  q.append("nofullscreen", "1");
  page.navigatedAt = Date.now();
  await page.goto(baseUrl + "?" + q.toString(), { waitUntil: "load" });
}

// Opens the game as a landscape phone would; `args` are the game's flags.
export async function openGame(browser, baseUrl, phone, args = []) {
  const page = await browserPage(browser, phone);
  await goGame(page, baseUrl, args);
  return page;
}

export async function waitFrames(page, timeout = 20000) {
  await page.waitForFunction(() => Module.talvo && Module.talvo.shownAt >= 0, { timeout });
}

// The game's state: the JSON --dump-state writes.
export async function state(page) {
  return page.evaluate(() => JSON.parse(UTF8ToString(Module._talvo_state())));
}

// Runs `n` of the page's animation frames.
export async function frames(page, n = 1) {
  await page.evaluate(
    (n) => new Promise((done) => {
      let left = n;
      (function step() { if (--left < 0) done(); else requestAnimationFrame(step); })();
    }),
    n,
  );
}

// The game's view in the canvas and the last frame's measures.
export async function view(page) {
  return page.evaluate(() => JSON.parse(UTF8ToString(Module._talvo_web_view())));
}

// A widget's centre in the page's CSS pixels (through the letterbox and the
// pixel ratio), and whether it is on screen; null when there is none.
export async function where(page, path) {
  return page.evaluate((path) => {
    const w = JSON.parse(UTF8ToString(Module.ccall("talvo_where", "number", ["string"], [path])));
    if (!w) return null;
    const v = JSON.parse(UTF8ToString(Module._talvo_web_view()));
    return { x: (v.x + w.x) / v.dpr, y: (v.y + v.h - w.y) / v.dpr, shown: w.shown };
  }, path);
}

// A point of the view given in canvas units (1080 high, origin bottom left)
// in the page's CSS pixels.
export async function canvasPoint(page, cx, cy) {
  const v = await view(page);
  const s = v.h / 1080;
  return { x: (v.x + cx * s) / v.dpr, y: (v.y + v.h - cy * s) / v.dpr };
}

// Real touches: each finger by id; touchEnd lists only the fingers that lift.
export class Fingers {
  constructor(page) {
    this.page = page;
    this.down = new Map();
  }
  points() {
    return [...this.down].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  }
  async send(type, points) {
    await this.page.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  }
  // Points in the page's CSS pixels ({x, y}).
  async press(id, p) {
    this.down.set(id, { x: p.x, y: p.y });
    await this.send("touchStart", this.points());
  }
  async move(id, p) {
    this.down.set(id, { x: p.x, y: p.y });
    await this.send("touchMove", this.points());
  }
  async lift(id) {
    const p = this.down.get(id);
    this.down.delete(id);
    await this.send("touchEnd", [{ x: p.x, y: p.y, id }]);
  }
  async tap(id, p) {
    await this.press(id, p);
    await frames(this.page, 2);
    await this.lift(id);
    await frames(this.page, 2);
  }
  // Taps a widget by its path; it must be on screen.
  async tapWidget(id, path) {
    const w = await where(this.page, path);
    assert(w && w.shown, path + " is not on screen");
    await this.tap(id, w);
  }
}

export function assert(cond, message) {
  if (!cond) throw new Error(message);
}

export const savePath = "/talvo/JsonFolder/JsonSaveFile.txt";

// The save file as the page's file system has it (null when there is none).
export async function readSave(page) {
  return page.evaluate((p) => {
    try { return JSON.parse(FS.readFile(p, { encoding: "utf8" })); } catch (e) { return null; }
  }, savePath);
}

// Puts a save file in the browser's database and reloads, so the game
// starts from it.
export async function seedSave(page, members) {
  const save = { firstPlayer: false, ...members };
  await page.evaluate(async (p, text) => {
    FS.mkdirTree(p.slice(0, p.lastIndexOf("/")));
    FS.writeFile(p, text);
    await new Promise((done, fail) => FS.syncfs(false, (e) => (e ? fail(e) : done())));
    // The game would save its own state over it on the way out.
    Module.talvo.readOnly = true;
  }, savePath, JSON.stringify(save));
  await page.reload({ waitUntil: "load" });
  await waitFrames(page);
}

// Waits until `fn(state)` holds, reading the state every few frames.
export async function until(page, fn, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (fn(s)) return s;
    await frames(page, 3);
  }
  throw new Error("timed out waiting for " + what + "; state: " + JSON.stringify(s).slice(0, 400));
}

export async function shown(page, path) {
  const w = await where(page, path);
  return !!(w && w.shown);
}

// The back gesture: a step back in the page's history.
export async function back(page) {
  await page.evaluate(() => history.back());
  await frames(page, 4);
}
