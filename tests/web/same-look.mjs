// The same frame natively and in the browser: the lobby at 1920x1080 drawn
// by the window backend (SDL's offscreen driver) and by the page (WebGL),
// compared pixel by pixel: they may differ only on glyph and shape edges.
// Measured as the share of pixels where a channel differs by more than 10 %
// (26 of 255).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import * as t from "./lib.mjs";
import { native } from "./same-game.mjs";

const save = { firstPlayer: false, gold: 12500, itemSelect: 2 };

async function sameLook({ browser, url, report }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-look-"));
  fs.mkdirSync(path.join(dir, "data/JsonFolder"), { recursive: true });
  fs.writeFileSync(path.join(dir, "data/JsonFolder/JsonSaveFile.txt"), JSON.stringify(save));
  execFileSync(native, ["--window", "1920x1080", "--frames", "30", "--screenshot", path.join(dir, "native.png"),
    "--data-dir", path.join(dir, "data"), "--offline"],
    { stdio: "ignore", env: { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy" } });
  const nativePng = fs.readFileSync(path.join(dir, "native.png")).toString("base64");
  fs.rmSync(dir, { recursive: true, force: true });

  const page = await browser.newPage();
  await page.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
  await t.goGame(page, url, ["--offline"]);
  await t.waitFrames(page);
  await t.seedSave(page, save);
  await t.frames(page, 30);
  const webPng = await page.screenshot({ encoding: "base64" });
  const share = await page.evaluate(async (a, b) => {
    const pixels = async (b64) => {
      const img = new Image();
      img.src = "data:image/png;base64," + b64;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, img.width, img.height);
    };
    const p = await pixels(a), q = await pixels(b);
    if (p.width !== q.width || p.height !== q.height) return -1;
    let off = 0;
    for (let i = 0; i < p.data.length; i += 4) {
      const d = Math.max(Math.abs(p.data[i] - q.data[i]), Math.abs(p.data[i + 1] - q.data[i + 1]),
        Math.abs(p.data[i + 2] - q.data[i + 2]));
      if (d > 26) off++;
    }
    return off / (p.width * p.height);
  }, nativePng, webPng);
  t.assert(share >= 0, "both frames are 1920x1080");
  report.push(`measure: the lobby at 1920x1080, native (SDL) against the browser (WebGL): ` +
    `${(share * 100).toFixed(2)} % of pixels differ by over 10 %`);
  t.assert(share < 0.05, `the frames differ in ${(share * 100).toFixed(2)} % of their pixels`);
}

export default [{ name: "same look: the lobby natively and in the browser", run: sameLook }];
