// The hill's pages in Debian's Chromium through puppeteer-core: a player submits through the form,
// follows the challenge until it is done, and finds the standings changed; hostile names and
// sources show as text. Prints one JSON object of what it saw; the Python driver checks it.
//
//   node pages_check.js CHROMIUM BASE_URL HILL TOKEN SOURCE_FILE [SCREENSHOT.png]
"use strict";

const fs = require("fs");
const puppeteer = require("puppeteer-core");

const WAIT_MS = 180000; // guards a hang; a challenge on the test's hill plays in a few seconds

async function texts(page, selector) {
  return page.$$eval(selector, (cells) => cells.map((c) => c.textContent));
}

async function main() {
  const [chromium, base, hill, token, sourceFile, screenshot] = process.argv.slice(2);
  const source = fs.readFileSync(sourceFile, "utf8");
  const seen = { dialogs: [], console_errors: [], failed_requests: [] };
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 900 });
    page.on("dialog", async (dialog) => {
      seen.dialogs.push(dialog.message());
      await dialog.dismiss();
    });
    page.on("console", (message) => {
      if (message.type() === "error") {
        seen.console_errors.push(message.text());
      }
    });
    page.on("requestfailed", (request) => seen.failed_requests.push(request.url()));
    const hillUrl = base + "/hills/" + encodeURIComponent(hill);

    await page.goto(hillUrl, { waitUntil: "load" });
    seen.standings_before = await texts(page, "#standings tr td:nth-child(2)");
    seen.matrix_cells = (await page.$$("#score-matrix rect.cell")).length;
    if (screenshot) {
      await page.screenshot({ path: screenshot, fullPage: true });
    }

    await page.goto(hillUrl + "/submit", { waitUntil: "load" });
    await page.type("#token", token);
    await page.$eval("#source", (area, text) => { area.value = text; }, source);
    await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#submit")]);
    seen.challenge_url = page.url();
    seen.token_in_url = page.url().includes(token);

    // The page reloads itself while the challenge waits; read its status after each load.
    const deadline = Date.now() + WAIT_MS;
    seen.statuses = [];
    for (;;) {
      const status = await page.$eval("#status", (s) => s.textContent).catch(() => null);
      if (status !== null && seen.statuses[seen.statuses.length - 1] !== status) {
        seen.statuses.push(status);
      }
      if (status === "done" || status === "failed" || Date.now() > deadline) {
        break;
      }
      await page.waitForNavigation({ waitUntil: "load", timeout: 10000 }).catch(() => null);
    }
    seen.entered_as = await page.$eval("#entered a", (a) => a.textContent).catch(() => null);
    seen.lost_links = await page.$$eval("td.lost a", (links) => links.map((a) => a.getAttribute("href")));
    seen.challenge_images = (await page.$$("main img")).length;
    seen.challenge_scripts = (await page.$$("script")).length;

    await page.goto(hillUrl, { waitUntil: "load" });
    seen.standings_after = await texts(page, "#standings tr td:nth-child(2)");
    seen.standings_images = (await page.$$("main img")).length;

    const warrior = await page.$$eval("#standings tr td:nth-child(2) a", (links, name) =>
      links.filter((a) => a.textContent === name).map((a) => a.getAttribute("href")), seen.entered_as);
    if (warrior.length === 1) {
      await page.goto(base + warrior[0], { waitUntil: "load" });
      seen.warrior_heading = await page.$eval("h1", (h) => h.textContent);
      seen.warrior_source = await page.$eval("#source", (pre) => pre.textContent).catch(() => null);
      seen.warrior_scripts = (await page.$$("script")).length;
      seen.warrior_listing = (await page.$$("table.listing")).length;
    }

    if (seen.lost_links.length > 0) {
      await page.goto(base + seen.lost_links[0], { waitUntil: "load" });
      seen.viewer_title = await page.title();
      seen.viewer_cells = await page.$eval("#core-cells", (pre) => pre.textContent.length).catch(() => 0);
    }
  } finally {
    await browser.close();
  }
  process.stdout.write(JSON.stringify(seen) + "\n");
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + "\n");
  process.exit(1);
});
