// The README's pictures of the browser version: the lobby and a run at both
// phone sizes, as headless Chromium shows them, 800 pixels wide
// (node tests/web/pictures.mjs DIR; tools/take-web-shots: docs/pictures/).
import fs from "node:fs";
import path from "node:path";
import * as t from "./lib.mjs";

const dir = process.argv[2] || ".";

// The page as shown, scaled to `width` by the browser itself.
async function picture(page, file, width = 800) {
  const full = await page.screenshot({ encoding: "base64" });
  const small = await page.evaluate(async (b64, width) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = width;
    c.height = Math.round((img.height * width) / img.width);
    const g = c.getContext("2d");
    g.imageSmoothingQuality = "high";
    g.drawImage(img, 0, 0, c.width, c.height);
    return c.toDataURL("image/png").split(",")[1];
  }, full, width);
  fs.writeFileSync(file, Buffer.from(small, "base64"));
}
const server = await t.startServer();
const browser = await t.launch();
try {
  for (const [name, phone] of [["2400x1080", t.phones.wide], ["915x412", t.phones.small]]) {
    const lobby = await t.openGame(browser, server.url, phone);
    await t.waitFrames(lobby);
    await t.seedSave(lobby, { gold: 12500, itemBuy: [true, false, true, false, false, false, false, false], itemSelect: 2 });
    await t.frames(lobby, 20);
    await picture(lobby, path.join(dir, `web-lobby-${name}.png`));
    await lobby.close();
    // A bot's run a few stages in, once the arena has filled.
    const run = await t.openGame(browser, server.url, phone, ["--scene", "Stage", "--start-stage", "4", "--bot", "--seed", "2"]);
    await t.waitFrames(run);
    await t.until(run, (s) => s.enemies.length >= 3, "enemies in the arena", 30000);
    await picture(run, path.join(dir, `web-run-${name}.png`));
    await run.close();
  }
} finally {
  await browser.close();
  server.stop();
}
