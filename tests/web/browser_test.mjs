// Plays the web game in the machine's Chromium with a phone's touch screen:
//
//   node tests/web/browser_test.mjs SITE [OUT]
//
// SITE is the built page (build-web/site), served from 127.0.0.1 by scripts/web-serve.py; OUT
// (default a fresh temporary folder) receives the screenshots and figures.json. It goes from a
// first visit through the menu, the hub and level 1 with emulated touches (taps, a rub, many
// fingers at once), squeezes the page to 1 x 1 and back, hides it, reloads and checks that what
// the first visit stored was kept; last, the back gesture opens the exit panel and leaving shows
// the goodbye page. Each step checks what the game reported (its observations, on
// the console with ?events) and that the screenshot shows a drawn screen. Exits 1 on a failure.
//
// Chromium is found on the PATH (chromium, chromium-browser) unless CHROMIUM names it.
import { chromium } from "playwright-core";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const site = process.argv[2];
const out = process.argv[3] || fs.mkdtempSync(path.join(os.tmpdir(), "atelier-browser-"));
if (!site) {
  console.error("usage: browser_test.mjs SITE [OUT]");
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error("no chromium on the PATH (set CHROMIUM)");
}

function serve() {
  const server = spawn("python3", [path.join(root, "scripts/web-serve.py"), site, "--port", "0"],
                       { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ server, url: m[0] });
    });
    server.on("exit", (code) => reject(new Error(`the server ended (${code})`)));
  });
}

const failures = [];
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

// The game's observations and the page's problems, as they arrive.
class Watch {
  constructor(page) {
    this.events = [];
    this.errors = [];
    this.lines = [];
    page.on("console", (m) => {
      const text = m.text();
      this.lines.push({ at: Date.now(), text });
      if (text.startsWith("{\"frame\"")) {
        try {
          const e = JSON.parse(text);
          this.events.push({ at: Date.now(), ...e });
          if (e.kind === "sent" && (e.name === "showAd" || e.name === "hideAd")) bannerShown = e.name === "showAd";
        } catch {}
      }
    });
    page.on("pageerror", (e) => this.errors.push(String(e)));
    page.on("crash", () => this.errors.push("the page crashed"));
  }
  mark() {
    return this.events.length;
  }
  since(mark, kind, name) {
    return this.events.slice(mark).find((e) => e.kind === kind && (name === undefined || e.name === name));
  }
  async wait(mark, kind, name, ms = 15000) {
    const until = Date.now() + ms;
    for (;;) {
      const e = this.since(mark, kind, name);
      if (e) return e;
      if (this.errors.length || Date.now() > until) return null;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  line(pattern) {
    return this.lines.find((l) => pattern.test(l.text));
  }
}

// Design points (640 x 960, y up) to the page's CSS pixels, as the game stretches to fit. While
// the banner shows, the game squeezes its screen into the height below it; the page's banner is
// a tenth of the canvas (at least 50 device pixels).
let bannerShown = false;
async function toPage(page, x, y) {
  const size = page.viewportSize();
  const ratio = await page.evaluate(() => devicePixelRatio);
  const banner = bannerShown ? Math.max(50, Math.floor((size.height * ratio) / 10)) / ratio : 0;
  return { x: (x / 640) * size.width, y: banner + ((960 - y) / 960) * (size.height - banner) };
}

async function touch(cdp, type, points) {
  await cdp.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: i, radiusX: 8, radiusY: 8, force: 1 })),
  });
}

async function tap(page, cdp, x, y) {
  const p = await toPage(page, x, y);
  await touch(cdp, "touchStart", [p]);
  await new Promise((r) => setTimeout(r, 80));
  await touch(cdp, "touchEnd", []);
}

async function rub(page, cdp, from, to, steps = 12) {
  const a = await toPage(page, ...from), b = await toPage(page, ...to);
  await touch(cdp, "touchStart", [a]);
  for (let i = 1; i <= steps; ++i) {
    const t = i / steps;
    const back = i % 2 ? t : 1 - t;  // to and fro, as a child rubs
    await touch(cdp, "touchMove", [{ x: a.x + (b.x - a.x) * back, y: a.y + (b.y - a.y) * back }]);
    await new Promise((r) => setTimeout(r, 40));
  }
  await touch(cdp, "touchEnd", []);
}

// A drawn screen has many colours; a blank or black canvas has one or two.
function colourCount(png) {
  const seen = new Set();
  const rows = decodePng(png);
  for (let i = 0; i < rows.length; i += 4 * 97) seen.add(rows.readUInt32BE(i) >>> 8);
  return seen.size;
}

// Enough of PNG for Chromium's screenshots (8-bit RGBA or RGB, no interlace).
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString("ascii", pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") data.push(body);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, outRows = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) outRows[(y * width + x) * 4 + k] = line[x * channels + k];
      outRows[(y * width + x) * 4 + 3] = 255;
    }
    prev = line;
  }
  return outRows;
}

// The back key opens the exit panel and closes it again; returns whether closing sent "hideAd".
// The panel sends it on closing only where the menu had been shown before this launch began
// ("isOnMain", which the menu stores and nothing resets): a fresh visit's first menu does not.
async function exitPanelRoundTrip(page, watch) {
  let mark = watch.mark();
  await page.keyboard.press("Escape");
  const opened = await watch.wait(mark, "played", "exitIn");
  await page.waitForTimeout(800);
  mark = watch.mark();
  await page.keyboard.press("Escape");
  const closed = await watch.wait(mark, "played", "exitOut");
  await page.waitForTimeout(300);
  return { opened: opened !== null, closed: closed !== null, hideAd: watch.since(mark, "sent", "hideAd") !== undefined };
}

async function waitForSave(page, before) {
  return page.waitForFunction((n) => {
    const s = Module.atelierStore;
    return s.saves > n && !s.busy && !s.again;
  }, before, { timeout: 10000 }).then(() => true, () => false);
}

async function shot(page, name) {
  const png = await page.screenshot({ path: path.join(out, name) });
  const colours = colourCount(png);
  check(colours > 40, `${name} shows a drawn screen (${colours} colours sampled)`);
  return png;
}

async function main() {
  const { server, url } = await serve();
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--no-first-run", "--autoplay-policy=no-user-gesture-required"],
  });
  const figures = {};
  try {
    // A phone held upright: 360 x 640 CSS pixels at twice that in device pixels.
    const context = await browser.newContext({
      viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
    });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const watch = new Watch(page);

    // First visit: the menu, its music, and how long the page took to show it.
    const loadStart = Date.now();
    await page.goto(url + "?events");
    const menu = await watch.wait(0, "scene", "MainMenu", 30000);
    check(menu !== null, "a first visit reaches the main menu");
    await page.waitForTimeout(500);
    const firstFrame = watch.line(/window: first frame presented/);
    const menuLine = watch.line(/first frame of the main menu/);
    if (firstFrame) figures.firstFrameMs = firstFrame.at - loadStart;
    if (menuLine) {
      const m = menuLine.text.match(/at ([\d.]+) s of game time/);
      figures.menuFrameMs = menuLine.at - loadStart;
      // The splash waits on purpose; what loading costs is the rest.
      if (m) figures.menuFrameMinusWaitsMs = figures.menuFrameMs - Number(m[1]) * 1000;
    }

    check(watch.since(0, "music", "sounds/bg.mp3") !== undefined, "the menu plays its music");
    const canvas = await page.evaluate(() => {
      const c = document.getElementById("canvas");
      return { w: c.width, h: c.height, cssW: c.clientWidth, ratio: devicePixelRatio };
    });
    check(canvas.w === canvas.cssW * canvas.ratio,
          `the canvas draws at the device's pixel ratio (${canvas.w} x ${canvas.h} for ${canvas.cssW} CSS pixels wide)`);
    await page.waitForTimeout(2500);  // the menu's entry
    await shot(page, "1-menu.png");
    const fresh = await exitPanelRoundTrip(page, watch);
    check(fresh.opened && fresh.closed, "Escape opens and closes the exit panel");
    check(!fresh.hideAd, "on a fresh visit the menu had never been shown before");
    await page.waitForTimeout(4500);  // the panel holds the menu still for a while

    // The hub, then level 1.
    let mark = watch.mark();
    await tap(page, cdp, 330, 260);
    check(await watch.wait(mark, "effect", "sounds/playBtn.mp3") !== null, "a tap on play is taken");
    check(await watch.wait(mark, "scene", "GamePlaySceneSelection") !== null, "play leads to the hub");
    await page.waitForTimeout(1500);
    await shot(page, "2-hub.png");
    mark = watch.mark();
    await tap(page, cdp, 166, 704);
    check(await watch.wait(mark, "scene", "GamePlaySceneRoomCleaning") !== null, "the first card opens level 1");
    check(await watch.wait(mark, "effect", "sounds/popup/0.mp3") !== null, "level 1's client speaks");
    await page.waitForTimeout(3000);
    await shot(page, "3-level1.png");

    // A rub, many fingers at once, a canvas squeezed to 1 x 1 and back: the game goes on.
    await rub(page, cdp, [120, 140], [300, 140]);
    const many = [];
    for (let i = 0; i < 10; ++i) many.push(await toPage(page, 60 + i * 50, 300 + (i % 3) * 120));
    await touch(cdp, "touchStart", many);
    await touch(cdp, "touchMove", many.map((p) => ({ x: p.x + 5, y: p.y - 5 })));
    await touch(cdp, "touchEnd", []);
    await page.setViewportSize({ width: 1, height: 1 });
    await page.waitForTimeout(500);
    await page.setViewportSize({ width: 360, height: 640 });
    await page.waitForTimeout(500);
    // Hidden and shown again, as when the parent switches apps.
    await page.evaluate(() => {
      const hide = (hidden) => {
        Object.defineProperty(document, "hidden", { value: hidden, configurable: true });
        Object.defineProperty(document, "visibilityState", { value: hidden ? "hidden" : "visible", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      };
      hide(true);
      setTimeout(() => hide(false), 300);
    });
    await page.waitForTimeout(800);
    mark = watch.mark();
    await page.waitForTimeout(1000);
    check(watch.errors.length === 0, `the page had no errors (${watch.errors.join("; ") || "none"})`);
    await shot(page, "4-level1-after.png");

    // A reload: what the first visit stored must still be there ("isOnMain", seen through the
    // exit panel), and the store must have come from IndexedDB.
    // Every write asks for a save, so none busy and none asked for means all of them are kept.
    check(await waitForSave(page, 0), "the page saved the store after the writes");
    mark = watch.mark();
    await page.reload();
    check(await watch.wait(mark, "scene", "MainMenu", 30000) !== null, "a reload reaches the menu again");
    check(await page.evaluate(() => Module.atelierStore.state) === 1, "the store was loaded from IndexedDB");
    await page.waitForTimeout(2500);
    const again = await exitPanelRoundTrip(page, watch);
    check(again.opened && again.closed && again.hideAd, "after the reload the store still knows the menu was shown");

    // The back gesture opens the exit panel; leaving ends the game on the goodbye page.
    await page.waitForTimeout(2500);
    mark = watch.mark();
    await page.goBack();
    check(await watch.wait(mark, "played", "exitIn") !== null, "the browser's back opens the exit panel");
    await page.waitForTimeout(1000);
    await shot(page, "5-exit-panel.png");
    await tap(page, cdp, 202, 250);
    check(await watch.wait(mark, "exit") !== null, "leaving ends the game");
    const farewell = await page.waitForFunction(() => getComputedStyle(document.getElementById("farewell")).display !== "none",
                                                null, { timeout: 5000 }).then(() => true, () => false);
    check(farewell, "the goodbye page shows");
    await page.screenshot({ path: path.join(out, "6-farewell.png") });
    check(watch.errors.length === 0, `no page errors in all (${watch.errors.join("; ") || "none"})`);
    fs.writeFileSync(path.join(out, "console.txt"), watch.lines.map((l) => l.text).join("\n") + "\n");
    await context.close();

    // Browsers that keep nothing (no IndexedDB, as in some private windows) and browsers whose
    // storage is full: the game plays on with one console line, and a full store keeps what it had.
    const storageCases = {
      "no IndexedDB": () => {
        Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true });
      },
      "IndexedDB full": () => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function(...args) {
          if (sessionStorage.getItem("atelierFull")) throw new DOMException("the disk is full", "QuotaExceededError");
          return put.apply(this, args);
        };
      },
    };
    for (const [name, script] of Object.entries(storageCases)) {
      const ctx = await browser.newContext({ viewport: { width: 360, height: 640 }, hasTouch: true });
      await ctx.addInitScript(script);
      const p = await ctx.newPage();
      const w = new Watch(p);
      await p.goto(url + "?events");
      if (name === "IndexedDB full") {
        check(await w.wait(0, "scene", "MainMenu", 30000) !== null, `${name}: the first visit reaches the menu`);
        check(await waitForSave(p, 0), `${name}: the first visit's store is kept`);
        await p.evaluate(() => sessionStorage.setItem("atelierFull", "1"));
        w.lines.length = 0;
      }
      const mark = w.mark();
      if (name === "IndexedDB full") await p.reload();
      check(await w.wait(mark, "scene", "MainMenu", 30000) !== null, `${name}: the game reaches the menu`);
      await p.waitForTimeout(2500);
      if (name === "IndexedDB full") {
        // The failed saves left the first visit's store as it was.
        const trip = await exitPanelRoundTrip(p, w);
        check(trip.hideAd, `${name}: the store still holds what the first visit kept`);
      }
      const warnings = w.lines.filter((l) => /atelier: (nothing will be kept|cannot keep the game's files)/.test(l.text));
      check(warnings.length === 1, `${name}: one console line says so (${warnings.map((l) => l.text).join(" | ") || "none"})`);
      check(w.errors.length === 0, `${name}: no page errors (${w.errors.join("; ") || "none"})`);
      await ctx.close();
    }
  } finally {
    await browser.close();
    server.kill();
  }
  fs.writeFileSync(path.join(out, "figures.json"), JSON.stringify(figures, null, 2) + "\n");
  console.log(`figures: ${JSON.stringify(figures)}`);
  console.log(`screenshots in ${out}`);
  if (failures.length) {
    console.log(`browser test: ${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log("browser test: passed");
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
