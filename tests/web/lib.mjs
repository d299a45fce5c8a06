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

export async function startServer() {
  const proc = spawn("python3", [path.join(root, "tools/serve-web"), "--port", "0", site], {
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

// Opens the game as a landscape phone would; `args` are the game's flags.
export async function openGame(browser, baseUrl, phone, args = [], extra = "") {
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
  const q = new URLSearchParams();
  for (const a of args) q.append("arg", a);
  q.append("nofullscreen", "1");
  const t0 = Date.now();
  await page.goto(baseUrl + "?" + q.toString() + extra, { waitUntil: "load" });
  page.navigatedAt = t0;
  page.cdp = await page.createCDPSession();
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

// Canvas units (1080 high, origin bottom left of the 16:9 view) to the
// page's CSS pixels, through the letterbox at the phone's size.
export function toPage(phone, cx, cy) {
  const W = phone.width, H = phone.height;
  let vw = W, vh = (W * 9) / 16;
  if (W * 9 > H * 16) { vh = H; vw = (H * 16) / 9; }
  const x0 = (W - vw) / 2, y0 = (H - vh) / 2, s = vh / 1080;
  return { x: x0 + cx * s, y: y0 + vh - cy * s };
}

// Real touches: each finger by id; touchEnd lists only the fingers that lift.
export class Fingers {
  constructor(page, phone) {
    this.page = page;
    this.phone = phone;
    this.down = new Map();
  }
  points() {
    return [...this.down].map(([id, p]) => ({ x: p.x, y: p.y, id, radiusX: 4, radiusY: 4, force: 1 }));
  }
  async send(type, points) {
    await this.page.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  }
  async press(id, cx, cy) {
    this.down.set(id, toPage(this.phone, cx, cy));
    await this.send("touchStart", this.points());
  }
  async move(id, cx, cy) {
    this.down.set(id, toPage(this.phone, cx, cy));
    await this.send("touchMove", this.points());
  }
  async lift(id) {
    const p = this.down.get(id);
    this.down.delete(id);
    await this.send("touchEnd", [{ x: p.x, y: p.y, id }]);
  }
  async tap(id, cx, cy) {
    await this.press(id, cx, cy);
    await frames(this.page, 2);
    await this.lift(id);
    await frames(this.page, 2);
  }
}

export function assert(cond, message) {
  if (!cond) throw new Error(message);
}
