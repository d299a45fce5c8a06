// The game played by touch: the lobby's screens and the back gesture, and
// a run with two (and three) fingers at once.
import * as t from "./lib.mjs";

async function lobby({ browser, url }, phone) {
  const page = await t.openGame(browser, url, phone);
  await t.waitFrames(page);
  const price = (await t.state(page)).prices.ItemPrice[0];
  // Exactly the price of the first item: buying it leaves nothing.
  await t.seedSave(page, { gold: price, itemSelect: 0 });
  const f = new t.Fingers(page);
  t.assert((await t.state(page)).persisted.Gold === price, "the seeded save is read");
  await f.tapWidget(1, "ItemPanel/ItemGrid/0");
  await f.tapWidget(1, "ItemPanel/DescribePanel/Purchase");
  let s = await t.until(page, (s) => s.persisted.ItemBuy[0], "the purchase");
  t.assert(s.persisted.Gold === 0, "the purchase takes the whole price: " + s.persisted.Gold);

  // Options open and close.
  await f.tapWidget(2, "UpPanel/SetupButton");
  t.assert(await t.shown(page, "SetupPanel"), "the options show");
  await f.tapWidget(2, "SetupPanel/Setup/CloseButton");
  t.assert(!(await t.shown(page, "SetupPanel")), "the options close");

  // Help's tier list scrolls by a swipe.
  await f.tapWidget(1, "UpPanel/HelpButton");
  await f.tapWidget(1, "HelpPanel/Help/ButtonCom/0");
  const list = "HelpPanel/Help/TierPanel/ScrollContent";
  const before = await t.where(page, list);
  const at = await t.where(page, "HelpPanel/Help/TierPanel");
  await f.press(3, at);
  for (let i = 1; i <= 8; i++) {
    await f.move(3, { x: at.x, y: at.y - i * 20 });
    await t.frames(page, 1);
  }
  await f.lift(3);
  await t.frames(page, 2);
  const after = await t.where(page, list);
  t.assert(Math.abs(after.y - before.y) > 40, `the list follows the finger: ${before.y} -> ${after.y}`);
  await f.tapWidget(1, "HelpPanel/Help/CloseButton");

  // The back gesture asks whether to quit; "no" keeps the game.
  await t.back(page);
  t.assert(await t.shown(page, "ExitPanel"), "the back gesture brings the quit prompt");
  await f.tapWidget(1, "ExitPanel/Card/No");
  t.assert(!(await t.shown(page, "ExitPanel")), "the prompt closes");

  // Start a run; there the back gesture pauses it.
  await f.tapWidget(1, "StartButton");
  await t.until(page, (s) => s.scene === "Stage", "the run");
  const saved = await t.readSave(page);
  t.assert(saved && saved.itemBuy[0] === true && saved.gold === 0, "starting the run saved the purchase");
  await t.frames(page, 10);
  await t.back(page);
  t.assert(await t.shown(page, "PausePanel"), "the back gesture pauses the run");
  t.assert(page.errors.length === 0, "no page errors: " + page.errors.join("; "));
}

// The stick's and a button's places in the run's HUD.
async function controls(page) {
  for (const side of ["L", "R"]) {
    const stick = await t.where(page, `joyStick${side}(Clone)`);
    if (stick && stick.shown) {
      const buttons = `SkillButtonCom${side === "L" ? "R" : "L"}(Clone)`;
      return { stick, attack: await t.where(page, buttons + "/Button4"), q: await t.where(page, buttons + "/Button0"),
               w: await t.where(page, buttons + "/Button1") };
    }
  }
  throw new Error("no stick on screen");
}

async function twoFingers({ browser, url }, phone) {
  const page = await t.openGame(browser, url, phone, ["--scene", "Stage", "--seed", "7"]);
  await t.waitFrames(page);
  await t.frames(page, 20);
  const c = await controls(page);
  t.assert(c.attack && c.q, "the buttons are on screen");
  const f = new t.Fingers(page);
  const hero = async () => (await t.state(page)).hero;
  const fired = async (pool) => (await t.state(page)).poolsOut[pool] > 0;
  const start = await hero();
  // Finger 1 drags the stick up and holds it; finger 2 presses attack.
  await f.press(1, c.stick);
  await f.move(1, { x: c.stick.x, y: c.stick.y - 60 });
  await f.press(2, c.attack);
  await t.frames(page, 2);
  t.assert(await fired("Askill"), "the attack fires while the stick is held");
  await t.frames(page, 30);
  let at = await hero();
  t.assert(at[1] > start[1] + 0.3, `the hero walks up while the other finger is down: ${start} -> ${at}`);
  // Lifting the attack finger leaves the stick working.
  await f.lift(2);
  await t.frames(page, 20);
  let now = await hero();
  t.assert(now[1] > at[1] + 0.2, `the stick still walks after the other finger lifts: ${at} -> ${now}`);
  // A second finger on Q, then a third on W, with the stick still held.
  await f.press(2, c.q);
  await t.frames(page, 2);
  t.assert(await fired("Qskill"), "Q fires beside the stick");
  await f.press(3, c.w);
  await t.frames(page, 2);
  t.assert(await fired("Wskill"), "a third finger fires W while both others are down");
  // Lifting the stick stops the hero; the buttons' fingers stay down.
  await f.lift(1);
  await t.frames(page, 3);
  at = await hero();
  await t.frames(page, 20);
  now = await hero();
  t.assert(Math.hypot(now[0] - at[0], now[1] - at[1]) < 0.05, `the hero stops with the stick let go: ${at} -> ${now}`);
  await f.lift(3);
  await f.lift(2);
  // The stick again, with no other finger: it works alone.
  await f.press(1, c.stick);
  await f.move(1, { x: c.stick.x + 60, y: c.stick.y });
  await t.frames(page, 20);
  const right = await hero();
  t.assert(right[0] > now[0] + 0.2, `the stick alone walks right: ${now} -> ${right}`);
  await f.lift(1);
  t.assert(page.errors.length === 0, "no page errors: " + page.errors.join("; "));
}

// The desktop's way in the same page: the mouse starts a run, keys cast and
// Esc pauses.
async function mouseAndKeys({ browser, url }) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  await t.goGame(page, url);
  await t.waitFrames(page);
  await t.seedSave(page, {});
  const start = await t.where(page, "StartButton");
  await page.mouse.click(start.x, start.y);
  await t.until(page, (s) => s.scene === "Stage", "the run, by a click");
  await t.frames(page, 20);
  await page.keyboard.press("KeyQ");
  await t.frames(page, 2);
  t.assert((await t.state(page)).poolsOut.Qskill > 0, "the Q key casts");
  await page.keyboard.press("Escape");
  await t.frames(page, 3);
  t.assert(await t.shown(page, "PausePanel"), "Esc pauses");
  t.assert(page.errors.length === 0, "no page errors: " + page.errors.join("; "));
}

// Held upright, the page asks for the phone to be turned; sideways, not.
async function turnNotice({ browser, url }) {
  const page = await t.openGame(browser, url, { width: 412, height: 915, deviceScaleFactor: 2.625 });
  await t.waitFrames(page);
  const shown = () => page.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none");
  t.assert(await shown(), "upright: the notice covers the game");
  await page.emulate({ viewport: { ...t.phones.small, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: await browser.userAgent() });
  await t.frames(page, 3);
  t.assert(!(await shown()), "sideways: no notice");
  const v = await t.view(page);
  t.assert(v.outW === Math.round(915 * 2.625) && v.outH === Math.round(412 * 2.625) && v.h === v.outH &&
    Math.abs(v.w * 9 - v.h * 16) < 16, "the canvas and its 16:9 view follow the turn: " + JSON.stringify(v));
}

export default [
  { name: "touch: a phone held upright is asked to turn", run: turnNotice },
  { name: "touch: the mouse and keys in the same page", run: mouseAndKeys },
  { name: "touch: the lobby by touch at 2400x1080", run: (c) => lobby(c, t.phones.wide) },
  { name: "touch: the lobby by touch at 915x412 x2.625", run: (c) => lobby(c, t.phones.small) },
  { name: "touch: two fingers and a third at 2400x1080", run: (c) => twoFingers(c, t.phones.wide) },
  { name: "touch: two fingers and a third at 915x412 x2.625", run: (c) => twoFingers(c, t.phones.small) },
];
