// The same game in the browser and natively: a run recorded in the browser
// replays natively to the same summary, and a native recording replays in
// the browser to the same summary.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import * as t from "./lib.mjs";

export const native = process.env.TALVO_NATIVE || path.join(t.root, "build/release/talvo");

// The summary line without the wall-clock time (which no two runs share).
const summaryOf = (text) => {
  const line = text.split("\n").find((l) => l.startsWith("summary:"));
  return line ? line.replace(/ wall_s=\S+/, "") : null;
};

async function browserSummary(page) {
  await page.waitForFunction(() => Module.talvo.exitCode !== null, { timeout: 60000, polling: 200 });
  // The page's console reaches the test after the page has moved on.
  for (let i = 0; i < 50 && !summaryOf(page.logs.join("\n")); i++) await new Promise((r) => setTimeout(r, 100));
  return summaryOf(page.logs.join("\n"));
}

// What must come out the same: the run's record, the hero's and every
// enemy's place, what is out of the pools, the cooldowns.
const played = (json) => {
  const s = JSON.parse(json);
  return JSON.stringify({ hero: s.hero, enemies: s.enemies, run: s.run, pools: s.poolsOut, cool: s.cooldownsLeft });
};
// On a difference both states are kept for a look.
function sameState(nativeJson, browserJson, what) {
  if (played(nativeJson) === played(browserJson)) return;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-differs-"));
  fs.writeFileSync(path.join(dir, "native.json"), nativeJson);
  fs.writeFileSync(path.join(dir, "browser.json"), browserJson);
  throw new Error(what + ": they differ (both in " + dir + ")");
}
const dumped = (page) => page.evaluate(() => FS.readFile("/tmp/state.json", { encoding: "utf8" }));

async function browserToNative({ browser, url }) {
  const args = ["--scene", "Stage", "--bot", "--seed", "4", "--frames", "300", "--dump-state", "/tmp/state.json"];
  const page = await t.openGame(browser, url, t.phones.small, args);
  const ran = await browserSummary(page);
  t.assert(ran, "the browser's run printed its summary");
  const recording = await page.evaluate(() => {
    const dir = "/talvo/replays";
    const names = FS.readdir(dir).filter((n) => n.endsWith(".txt")).sort();
    return FS.readFile(dir + "/" + names[names.length - 1], { encoding: "utf8" });
  });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-replay-"));
  const file = path.join(dir, "browser.txt");
  fs.writeFileSync(file, recording);
  const out = execFileSync(native, ["--headless", "--replay", file, "--dump-state", path.join(dir, "state.json")],
    { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  const nativeState = fs.readFileSync(path.join(dir, "state.json"), "utf8");
  fs.rmSync(dir, { recursive: true, force: true });
  sameState(nativeState, await dumped(page), "the native replay ends in the browser's state");
  console.log("      " + ran);
  t.assert(summaryOf(out) === ran, `the native replay ends as the browser's run:\n  ${ran}\n  ${summaryOf(out)}`);
}

async function nativeToBrowser({ browser, url }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "talvo-native-"));
  const out = execFileSync(native, ["--headless", "--scene", "Stage", "--bot", "--seed", "11", "--frames", "360",
    "--data-dir", dir, "--dump-state", path.join(dir, "state.json")], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  const nativeState = fs.readFileSync(path.join(dir, "state.json"), "utf8");
  const shelf = path.join(dir, "replays");
  const recording = fs.readFileSync(path.join(shelf, fs.readdirSync(shelf).filter((n) => n.endsWith(".txt"))[0]), "utf8");
  fs.rmSync(dir, { recursive: true, force: true });
  const page = await t.browserPage(browser, t.phones.wide, { "/native.txt": recording });
  await t.goGame(page, url, ["--replay", "/native.txt", "--dump-state", "/tmp/state.json"]);
  const ran = await browserSummary(page);
  sameState(nativeState, await dumped(page), "the browser's replay ends in the native run's state");
  console.log("      " + ran);
  t.assert(ran === summaryOf(out), `the browser's replay ends as the native run:\n  ${summaryOf(out)}\n  ${ran}`);
}

export default [
  { name: "same game: a run recorded in the browser replays natively", run: browserToNative },
  { name: "same game: a native recording replays in the browser", run: nativeToBrowser },
];
