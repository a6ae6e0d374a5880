// The browser's half of bench/web_bench.sh: plays bench/web_level.scn's path on the web page in
// Chromium (a phone's 360 x 640 CSS pixels at twice that in device pixels, touch) and prints one
// JSON line: page load to the first frame and to the menu's first frame (less the game time the
// screens before it wait on purpose), and level 1's frame times, from the page's ?frame-times lines.
//
//   node bench/web_bench.mjs SITE
import { chromium } from "../tests/web/node_modules/playwright-core/index.mjs";
import { spawn, execFileSync } from "node:child_process";
import path from "node:path";

const site = process.argv[2];
const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "..");
const chromiumPath = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();

const server = spawn("python3", [path.join(root, "scripts/web-serve.py"), site, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve) => {
  let text = "";
  server.stdout.on("data", (c) => {
    text += c;
    const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
    if (m) resolve(m[0]);
  });
});
const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
});
try {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const lines = [];
  page.on("console", (m) => lines.push({ at: Date.now(), text: m.text() }));
  const waitFor = async (re, ms = 30000) => {
    const until = Date.now() + ms;
    for (;;) {
      const l = lines.find((x) => re.test(x.text));
      if (l || Date.now() > until) return l;
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  // The banner is up from the menu on: the game's screen is squeezed below it.
  const tap = async (x, y) => {
    const banner = 64;
    const p = { x: (x / 640) * 360, y: banner + ((960 - y) / 960) * (640 - banner) };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...p, id: 0 }] });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
  const start = Date.now();
  await page.goto(url + "?frame-times");
  const first = await waitFor(/window: first frame presented/);
  const menu = await waitFor(/first frame of the main menu/);
  const waited = Number(menu.text.match(/at ([\d.]+) s of game time/)[1]) * 1000;
  await page.waitForTimeout(8500 - (Date.now() - start) > 0 ? 8500 - (Date.now() - start) : 0);
  await tap(330, 260);
  await page.waitForTimeout(2200);
  await tap(166, 704);
  await page.waitForTimeout(10500);
  await tap(604.83, 901.05);
  const level = await waitFor(/frame times of GamePlaySceneRoomCleaning/, 5000);
  if (process.env.WEB_BENCH_DEBUG) for (const l of lines) if (/frame|scene/.test(l.text)) console.error(l.text);
  const m = level ? level.text.match(/(\d+) frames, mean ([\d.]+) ms, busiest ([\d.]+) ms/) : null;
  console.log(JSON.stringify({
    firstFrameMs: first.at - start,
    menuMs: menu.at - start - waited,
    levelFrames: m ? Number(m[1]) : null,
    levelMeanMs: m ? Number(m[2]) : null,
    levelBusiestMs: m ? Number(m[3]) : null,
  }));
} finally {
  await browser.close();
  server.kill();
}
