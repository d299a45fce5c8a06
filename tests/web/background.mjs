// The page going to the background: the run pauses (its sound held) and the game saves to
// the browser's database at once; the save survives a reload and a browser
// restart; a second tab on the same save plays without writing it.
import * as t from "./lib.mjs";

// Another tab in front hides this one, as switching apps does on a phone;
// it returns once the game has seen it and paused.
async function hide(browser, page) {
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => JSON.parse(UTF8ToString(Module._talvo_web_view())).paused, { timeout: 5000 });
  return other;
}

const bought = (save) => !!(save && save.itemBuy && save.itemBuy[0]);

async function buyFirstItem(page) {
  const price = (await t.state(page)).prices.ItemPrice[0];
  await t.seedSave(page, { gold: price + 5, itemSelect: 0 });
  const f = new t.Fingers(page);
  await f.tapWidget(1, "ItemPanel/ItemGrid/0");
  await f.tapWidget(1, "ItemPanel/DescribePanel/Purchase");
  await t.until(page, (s) => s.persisted.ItemBuy[0], "the purchase");
}

async function savesWhenHidden({ url }) {
  const browser = await t.launch();
  const profile = browser.profile;
  try {
    const page = await t.openGame(browser, url, t.phones.small);
    await t.waitFrames(page);
    await buyFirstItem(page);
    t.assert(!bought(await t.readSave(page)), "the purchase is not saved before the page hides");
    const other = await hide(browser, page);
    const saved = await t.readSave(page);
    t.assert(saved.itemBuy[0] === true && saved.gold === 5, "hiding the page saved: " + JSON.stringify(saved));
    await page.evaluate(() => Module.talvo.flushed());
    t.assert((await page.evaluate(() => Module.talvo.flushes)) > 0, "the save went to the database");
    await other.close();
    await page.bringToFront();
    await page.reload({ waitUntil: "load" });
    await t.waitFrames(page);
    let s = await t.state(page);
    t.assert(s.persisted.ItemBuy[0] && s.persisted.Gold === 5, "the save survives a reload");
    t.assert((await page.evaluate(() => Module.talvoLock)) === "held", "the reloaded page saves again");
  } finally {
    await browser.close();
  }
  // The same profile in a new browser.
  const again = await t.launch(profile);
  try {
    const page = await t.openGame(again, url, t.phones.small);
    await t.waitFrames(page);
    const s = await t.state(page);
    t.assert(s.persisted.ItemBuy[0] && s.persisted.Gold === 5, "the save survives a browser restart: " +
      JSON.stringify(s.persisted));
    t.assert((await page.evaluate(() => Module.talvoLock)) === "held", "the restarted browser's page saves");
  } finally {
    await again.close();
  }
}

async function pausesTheRun({ browser, url }) {
  const page = await t.openGame(browser, url, t.phones.wide, ["--scene", "Stage"]);
  await t.waitFrames(page);
  await t.frames(page, 30);
  t.assert(!(await t.shown(page, "PausePanel")), "the run plays");
  const other = await hide(browser, page);
  await page.waitForFunction(() => Module.talvoAudio.ctx.state === "suspended", { timeout: 5000 });
  await other.close();
  await page.bringToFront();
  await t.frames(page, 5);
  t.assert(!(await t.view(page)).paused, "the page is back");
  t.assert(await t.shown(page, "PausePanel"), "coming back finds the run paused");
  const a = (await t.state(page)).enemies;
  await t.frames(page, 30);
  const b = (await t.state(page)).enemies;
  t.assert(JSON.stringify(a) === JSON.stringify(b), "nothing moves while the run is paused");
}

async function secondTab({ browser, url }) {
  const first = await t.openGame(browser, url, t.phones.wide);
  await t.waitFrames(first);
  const price = (await t.state(first)).prices.ItemPrice[0];
  await t.seedSave(first, { gold: price, itemSelect: 0 });
  t.assert((await first.evaluate(() => Module.talvoLock)) === "held", "the first tab holds the save");
  const second = await t.openGame(browser, url, t.phones.wide);
  await t.waitFrames(second);
  t.assert((await second.evaluate(() => Module.talvoLock)) === "busy", "the second tab finds the save taken");
  t.assert(await second.evaluate(() => !document.getElementById("readonly").hidden), "the second tab says so");
  // The second tab buys and goes to the background: nothing is written.
  const f = new t.Fingers(second);
  await f.tapWidget(1, "ItemPanel/ItemGrid/0");
  await f.tapWidget(1, "ItemPanel/DescribePanel/Purchase");
  await t.until(second, (s) => s.persisted.ItemBuy[0], "the purchase in the second tab");
  await first.bringToFront();
  await t.frames(first, 5);
  t.assert((await second.evaluate(() => Module.talvo.flushes)) === 0, "the second tab never wrote the database");
  t.assert(!bought(await t.readSave(second)), "the second tab's file is untouched");
  // What the database holds is still the first tab's.
  const stored = await first.evaluate(async (p) => {
    await new Promise((done) => FS.syncfs(true, done));
    return JSON.parse(FS.readFile(p, { encoding: "utf8" }));
  }, t.savePath);
  t.assert(stored.gold === price && !bought(stored), "the stored save is the first tab's: " + JSON.stringify(stored));
}


// Installed, the game starts with no network: the service worker has every
// file; the manifest asks for landscape and the full screen.
async function offline({ browser, url }) {
  const page = await t.openGame(browser, url, t.phones.small);
  await t.waitFrames(page);
  const manifest = await page.evaluate(async () => (await fetch("manifest.webmanifest")).json());
  t.assert(manifest.display === "fullscreen" && manifest.orientation === "landscape", "the manifest's display");
  for (const icon of manifest.icons) {
    const ok = await page.evaluate(async (src) => {
      const r = await fetch(src);
      const img = new Image();
      img.src = URL.createObjectURL(await r.blob());
      await img.decode();
      return img.width + "x" + img.height;
    }, icon.src);
    t.assert(ok === icon.sizes, `${icon.src} is a ${icon.sizes} picture: ${ok}`);
  }
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((done) => navigator.serviceWorker.addEventListener("controllerchange", done, { once: true }));
  });
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await t.waitFrames(page);
  await t.frames(page, 10);
  t.assert((await t.state(page)).scene === "Shop", "the game runs offline");
  t.assert(page.errors.length === 0, "no page errors offline: " + page.errors.join("; "));
}

// One file arriving last (a slow network): the code, when the save and the
// data the page's head fetched are in (they go in place once it has come),
// or the data, when the lobby is built (its first frame waits for the fonts).
async function arrivingLast({ browser, url }) {
  for (const late of ["talvo.wasm", "talvo.data"]) {
    const page = await t.browserPage(browser, t.phones.wide);
    await page.goto(url + "?nosw=1&nofullscreen=1", { waitUntil: "load" });
    await t.waitFrames(page);
    await t.seedSave(page, { gold: 4321, itemSelect: 0 });
    await page.setRequestInterception(true);
    page.on("request", (r) => {
      if (r.url().includes(late)) setTimeout(() => r.continue(), 800);
      else r.continue();
    });
    page.logs = [];
    await page.reload({ waitUntil: "load" });
    await t.waitFrames(page);
    const s = await t.state(page);
    t.assert(s.persisted.Gold === 4321, `${late} last: the save is the game's: ` + JSON.stringify(s.persisted));
    t.assert(!page.logs.some((l) => /did not load|could not be read/.test(l)),
      `${late} last: nothing failed to load: ` + page.logs.join("; "));
    const first = await page.evaluate(() => ({
      shown: Module.talvo.shownAt,
      scene: performance.getEntriesByName("talvo:scene")[0].startTime,
      fonts: FS.readdir("/assets/fonts").includes("NanumGothic.ttf"),
    }));
    t.assert(first.fonts, `${late} last: the fonts are in place`);
    if (late === "talvo.data")
      t.assert(first.shown - first.scene > 300, `${late} last: the lobby waited for it: ` + JSON.stringify(first));
    await page.close();
  }
}

export default [
  { name: "background: hiding saves; the save survives a reload and a browser restart", ownBrowser: true,
    run: savesWhenHidden },
  { name: "background: hiding the page pauses the run", run: pausesTheRun },
  { name: "background: a second tab plays without writing the save", run: secondTab },
  { name: "background: installed, the game starts offline", run: offline },
  { name: "background: the code or the data arriving last, everything is read", run: arrivingLast },
];
