// What the browser tests share: a scratch configuration folder, `zolcfg serve` on it as a process
// of its own, zolcfg commands on the same folder, and a headless Chromium driven by Playwright.
//
// Set by the caller (tests/browser/CMakeLists.txt does):
//   ZOLCFG       the zolcfg program
//   ZOLCFG_BROWSER_OUT  the folder that takes the scratch folders and the screenshots
// Chromium is the `chromium` (or `chromium-browser`) found on PATH, or CHROMIUM when it is set.
import { spawn, execFile } from 'node:child_process';
import { accessSync, constants, mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';

const zolcfg = process.env.ZOLCFG;
const out = process.env.ZOLCFG_BROWSER_OUT;
if (!zolcfg || !out) {
  throw new Error('ZOLCFG and ZOLCFG_BROWSER_OUT must name the program and a folder');
}

export const screenshotFolder = join(out, 'browser-screenshots');
mkdirSync(screenshotFolder, { recursive: true });

// A new empty configuration folder under the output folder.
export function scratchFolder() {
  const parent = join(out, 'browser-scratch');
  mkdirSync(parent, { recursive: true });
  return mkdtempSync(join(parent, 'case-'));
}

// Runs zolcfg with `args` on the folder `dir`; answers {code, stdout, stderr}, never throws for
// a refusal.
export async function zolcfgRun(dir, ...args) {
  try {
    const { stdout, stderr } = await promisify(execFile)(zolcfg, ['--dir', dir, ...args]);
    return { code: 0, stdout, stderr };
  } catch (failure) {
    if (typeof failure.code !== 'number') throw failure;
    return { code: failure.code, stdout: failure.stdout, stderr: failure.stderr };
  }
}

// zolcfg --json with `args` on `dir`, answering the JSON it printed; a refusal fails the test.
export async function zolcfgJson(dir, ...args) {
  const { code, stdout, stderr } = await zolcfgRun(dir, '--json', ...args);
  if (code !== 0) throw new Error(`zolcfg ${args.join(' ')}: ${stderr}`);
  return JSON.parse(stdout);
}

// The value of `key` in `[section]` of an INI file as it is on disk (UTF-16 with its byte-order
// mark, or UTF-8), both names compared without regard to case; undefined when there is none.
export function iniValue(file, section, key) {
  const bytes = readFileSync(file);
  const text = bytes[0] === 0xff && bytes[1] === 0xfe
    ? bytes.subarray(2).toString('utf16le') : bytes.toString('utf8');
  let inSection = false;
  for (const line of text.split(/\r?\n/)) {
    const header = line.match(/^\s*\[(.*)\]\s*$/);
    if (header) {
      inSection = header[1].toLowerCase() === section.toLowerCase();
      continue;
    }
    const entry = line.match(/^([^=;]+)=(.*)$/);
    if (inSection && entry && entry[1].trim().toLowerCase() === key.toLowerCase()) return entry[2];
  }
  return undefined;
}

// Starts `zolcfg serve --port 0` on `dir` with the further options; answers {address, stop()}
// once it has printed its address (http://127.0.0.1:PORT/?token=...).
export async function startServer(dir, ...options) {
  const server = spawn(zolcfg, ['serve', '--port', '0', '--dir', dir, ...options],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let printed = '';
  let complaints = '';
  server.stderr.on('data', (chunk) => { complaints += chunk; });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`zolcfg serve printed no address: ${printed}${complaints}`)), 15000);
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      const found = printed.match(/http:\/\/\S+\?token=\S+/);
      if (found) {
        clearTimeout(timer);
        resolve(found[0]);
      }
    });
    server.on('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`zolcfg serve ended (${code ?? signal}) before printing its address: ` +
        complaints));
    });
  });
  return {
    address,
    async stop() {
      if (server.exitCode !== null || server.signalCode !== null) return;
      const ended = new Promise((resolve) => server.once('exit', resolve));
      server.kill('SIGTERM');
      const late = setTimeout(() => server.kill('SIGKILL'), 5000);
      await ended;
      clearTimeout(late);
    },
  };
}

function onPath(names) {
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of names) {
      try {
        accessSync(join(folder, name), constants.X_OK);
        return join(folder, name);
      } catch {
        // not in this folder
      }
    }
  }
  return undefined;
}

// A headless Chromium. The flags keep it from reaching out to the network on its own, which a
// machine without one answers with refusals and delays.
export async function launchBrowser() {
  const executablePath = process.env.CHROMIUM || onPath(['chromium', 'chromium-browser']);
  if (!executablePath) throw new Error('no chromium on PATH');
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
}

// A page of `browser` at `address` in a window of 1280×800; answers once the page has shown its
// list of store types, with the errors its scripts throw (`errors`).
export async function openPage(browser, address) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(address);
  await page.locator('#storetype-list .item').first().waitFor();
  return { page, errors, close: () => context.close() };
}
