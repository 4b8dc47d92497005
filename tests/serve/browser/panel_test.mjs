// The bench panel in a real browser: `zevra serve --http` against a virtual
// AWG_KE SN 7, driven in headless Chromium through playwright-core. Finds the
// controls by their roles and labels, as a keyboard or screen-reader user
// would. Exit 77 (skipped) only where no Chromium is installed.
//
//   node panel_test.mjs ZEVRA_CLI SCRATCH_DIR [SCREENSHOT.png]
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import readline from "node:readline";

const [zevra, scratchBase, screenshot] = process.argv.slice(2);

function findChromium() {
  if (process.env.ZEVRA_CHROMIUM) return process.env.ZEVRA_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      const found = execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
      if (found) return found;
    } catch { /* not on PATH */ }
  }
  return null;
}

const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log("skipped: no Chromium on PATH (install Debian's chromium, or set ZEVRA_CHROMIUM)");
  process.exit(77);
}
let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.log("FAIL playwright-core is not installed here: run scripts/setup-deps.sh browser");
  process.exit(1);
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

const scratch = mkdtempSync(path.join(scratchBase || tmpdir(), "panel-"));
const server = spawn(zevra, ["serve", "--port-base", "0", "--http", "0", "--log-dir", scratch],
                     { env: { ...process.env, ZEVRA_SIM: "AWG_KE:7" }, stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve, reject) => {
  const lines = readline.createInterface({ input: server.stdout });
  lines.on("line", (line) => { if (line.startsWith("panel ")) resolve(line.split(" ")[1]); });
  server.on("exit", (code) => reject(new Error(`zevra serve ended (${code})`)));
  setTimeout(() => reject(new Error("zevra serve printed no panel address")), 20000);
});

const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") pageErrors.push(m.text()); });
  await page.goto(url);

  // The module on the bus.
  const row = page.getByRole("table", { name: "Modules" }).getByRole("row", { name: /AWG_KE/ });
  await row.waitFor();
  check((await row.innerText()).includes("7"), "the module list shows AWG_KE SN 7");

  // A clock that is taken, then one that is refused with the library's words.
  const clock = page.getByLabel("Clock_Frequency", { exact: true });
  await clock.waitFor();
  const clockMessage = page.locator("#prop-Clock_Frequency-message");
  await clock.fill("1.2e9");
  await page.getByRole("button", { name: "Set Clock_Frequency" }).click();
  await clockMessage.filter({ hasText: "set: 1200000000" }).waitFor();
  check(true, "the clock is set to 1.2 GHz");
  await clock.fill("fast");
  await page.getByRole("button", { name: "Set Clock_Frequency" }).click();
  await clockMessage.filter({ hasText: "not a number" }).waitFor();
  check((await clockMessage.getAttribute("class")) === "refused",
        `a refused clock shows the library's message: ${await clockMessage.innerText()}`);
  await clock.fill("2e9");
  await page.getByRole("button", { name: "Set Clock_Frequency" }).click();
  await clockMessage.filter({ hasText: "set: 2000000000" }).waitFor();

  // The example definition and its preview; a key edited redraws it.
  await page.getByLabel("Example").selectOption("sine_markers.wfa");
  const caption = page.locator("#preview-caption");
  await caption.filter({ hasText: "2048 samples" }).waitFor();
  check(await page.locator("#preview svg").count() === 1, "the preview draws the samples and markers");
  await page.getByLabel("DATALENGTH").fill("00000400");
  await caption.filter({ hasText: "1024 samples" }).waitFor();
  check(true, "an edited key redraws the preview");
  await page.getByLabel("DATALENGTH").fill("00000800");
  await caption.filter({ hasText: "2048 samples" }).waitFor();

  // Download with the progress bar, then arm.
  await page.getByRole("button", { name: "Download", exact: true }).click();
  await page.waitForFunction(() => document.getElementById("progress").value === 100, null,
                             { timeout: 60000 });
  const progressText = page.locator("#progress-text");
  await progressText.filter({ hasText: "done" }).waitFor();
  check(true, `the progress bar reaches 100 (${await progressText.innerText()})`);
  await page.getByRole("button", { name: "Arm", exact: true }).click();
  const runStatus = page.locator("#run-status");
  await runStatus.filter({ hasText: "ARMED" }).waitFor();
  check(true, `arming shows ${await runStatus.innerText()}`);
  await page.locator("#modules td.status").filter({ hasText: "ARMED" }).waitFor();
  check(true, "the module list follows the module's status");

  // What went over the wire, and the module's memory against the host image.
  await page.locator("#transfers").filter({ hasText: "[" }).waitFor();
  check((await page.locator("#transfers").innerText()).includes("EP2OUT"),
        "the last transfers show the download's data packets");
  const verify = await page.evaluate(async () => (await fetch("/api/modules/7/verify")).json());
  check(verify.ok && verify.equal === true,
        `the module holds the host's image (${verify.words} words)`);

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  check(pageErrors.length === 0, `no error on the page ${pageErrors.join(" | ")}`);
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
  failures++;
} finally {
  await browser.close();
  server.kill("SIGTERM");
  await new Promise((r) => server.on("exit", r));
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
