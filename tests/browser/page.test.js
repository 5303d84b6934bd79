// The page of `zolcfg serve` in a headless Chromium, against the real server on a scratch
// folder: what it shows, what it writes, what the driver refuses, and changes made elsewhere.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  iniValue, launchBrowser, openPage, scratchFolder, screenshotFolder, startServer, zolcfgJson,
  zolcfgRun,
} from './harness.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Runs `body({page, dir})` on a page of a server on a new scratch folder (started with
// `options`), then ends both; the page's script errors fail the test. The folder of a test that
// failed is left for a look.
async function withPage(options, body) {
  const dir = scratchFolder();
  const server = await startServer(dir, ...options);
  const opened = await openPage(browser, server.address);
  try {
    await body({ page: opened.page, dir });
    assert.deepEqual(opened.errors, [], 'the page threw no errors');
  } finally {
    await opened.close();
    await server.stop();
  }
  rmSync(dir, { recursive: true });
}

const shot = (page, name) => page.screenshot({ path: join(screenshotFolder, `${name}.png`) });

// Waits until `probe()` answers true, for at most `seconds`.
async function eventually(probe, what, seconds = 5) {
  const deadline = Date.now() + seconds * 1000;
  while (!(await probe())) {
    if (Date.now() > deadline) assert.fail(`${what} within ${seconds} s`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The entry of the store type `name` in the list.
const item = (page, name) => page.locator('#storetype-list .item',
  { has: page.locator('.name').getByText(name, { exact: true }) });
const field = (page, attribute) => page.locator(`.field[data-attribute="${attribute}"]`);

test('the list shows the default store types with their icons decoded', async () => {
  await withPage([], async ({ page, dir }) => {
    const listed = await zolcfgJson(dir, 'list', 'storetypes');
    assert.ok(listed.length >= 5, 'a fresh folder has the default store types');
    const entries = page.locator('#storetype-list .item');
    await eventually(async () => (await entries.count()) === listed.length,
      'every store type is listed');
    for (const storeType of listed) {
      const entry = item(page, storeType.name);
      for (const text of [storeType.version, storeType.type, storeType.description]) {
        assert.ok((await entry.textContent()).includes(text), `${storeType.name} shows ${text}`);
      }
      const { icon } = await zolcfgJson(dir, 'show', 'storetype', storeType.name);
      const image = entry.locator('img');
      if (icon.size === 0) {
        assert.equal(await image.count(), 0, `${storeType.name} has no icon to show`);
        continue;
      }
      await eventually(() => image.evaluate((img) => img.complete && img.naturalWidth > 0),
        `the icon of ${storeType.name} is decoded`);
      assert.equal(await image.getAttribute('alt'), `icon of ${storeType.name}`);
    }

    const filter = page.getByLabel('Filter');
    await filter.fill('delimited');
    await eventually(async () => (await entries.count()) === 1,
      'the filter box leaves the one store type whose description matches');
    assert.ok((await entries.textContent()).includes('CSV'));
    await filter.fill('');

    await shot(page, 'storetypes-1280x800');
    await item(page, 'CSV').click();
    await page.locator('.detail-header h2', { hasText: 'CSV' }).waitFor();
    const large = page.locator('.detail-header img');
    await eventually(() => large.evaluate((img) => img.naturalWidth > 0),
      'the chosen store type shows its icon');
    await shot(page, 'storetype-1280x800');
    await page.setViewportSize({ width: 420, height: 800 });
    await shot(page, 'storetype-420x800');
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `nothing is wider than the narrow window (by ${overflow} px)`);
  });
});

test('an alias edited in the page is in sources.ini; read-only ones take no edit', async () => {
  await withPage([], async ({ page, dir }) => {
    await item(page, 'CSV').click();
    const alias = field(page, 'alias').getByLabel('alias');
    await alias.fill('Comma <separated> & edited');
    await field(page, 'alias').getByRole('button', { name: 'Save' }).click();
    await page.locator('#status', { hasText: 'alias of store type CSV saved' }).waitFor();
    assert.equal(iniValue(join(dir, 'sources.ini'), 'CSV', 'alias'), 'Comma <separated> & edited');

    for (const attribute of ['type', 'icon', 'importsupported', 'manager']) {
      assert.equal(await field(page, attribute).locator('input, select').count(), 0,
        `${attribute} has no editor`);
      assert.ok((await field(page, attribute).textContent()).includes('read-only'));
    }
  });
});

test('a refusal shows the driver\'s message beside what was refused', async () => {
  await withPage([], async ({ page, dir }) => {
    const { code, stderr } = await zolcfgRun(dir, 'delete', 'storetype', 'CSV');
    assert.equal(code, 1);
    const line = stderr.trim().replace(/^zolcfg: /, '');

    await item(page, 'CSV').click();
    const deletion = page.locator('.deletion');
    await deletion.getByRole('button', { name: 'Delete store type CSV' }).click();
    await deletion.getByRole('button', { name: 'Delete', exact: true }).click();
    await deletion.locator('.refusal', { hasText: line }).waitFor();
    assert.equal(await deletion.locator('.refusal').textContent(), line);
    await shot(page, 'refusal-1280x800');

    // A name the driver refuses stays typed in its field, with the refusal under it.
    const name = field(page, 'name').getByLabel('name');
    await name.fill(' CSV2');
    await name.press('Enter');
    const refusal = field(page, 'name').locator('.refusal');
    await refusal.waitFor();
    assert.match(await refusal.textContent(), /refused/);
    assert.equal(await name.inputValue(), ' CSV2');
    assert.equal(await name.getAttribute('aria-describedby'), await refusal.getAttribute('id'));
    assert.ok((await zolcfgJson(dir, 'list', 'storetypes')).some((type) => type.name === 'CSV'));
  });
});

test('a change made by another zolcfg process appears without a reload', async () => {
  await withPage([], async ({ page, dir }) => {
    await item(page, 'DAT').click();
    const description = field(page, 'description').getByLabel('description');
    await description.waitFor();
    await page.evaluate(() => { window.notReloaded = true; });

    const changed = await zolcfgRun(dir, 'set', 'storetype', 'DAT', 'description',
      'Changed elsewhere');
    assert.equal(changed.code, 0, changed.stderr);
    await eventually(async () => (await description.inputValue()) === 'Changed elsewhere',
      'the new description shows', 5);
    await eventually(
      async () => (await item(page, 'DAT').textContent()).includes('Changed elsewhere'),
      'the list shows it too', 5);

    const created = await zolcfgRun(dir, 'create', 'store', 'Made elsewhere', '--type', 'DAT');
    assert.equal(created.code, 0, created.stderr);
    await page.locator('.card', { hasText: 'Stores' }).getByRole('link', { name: 'Made elsewhere' })
      .waitFor({ timeout: 5000 });
    assert.equal(await page.evaluate(() => window.notReloaded), true, 'the page was not reloaded');
  });
});

test('a store is created, renamed and deleted from the page', async () => {
  await withPage([], async ({ page, dir }) => {
    await page.getByRole('link', { name: 'Stores', exact: true }).click();
    const form = page.locator('form', { has: page.getByRole('button', { name: 'Create store' }) });
    // A name with the characters an address gives a meaning to: the page's own (#, ?, /) and the
    // API's paths (/, ?, %).
    const name = 'Bench #1/a?b %41';
    await form.getByLabel('Name').fill(name);
    await form.getByLabel('Store type').selectOption('CSV');
    await form.getByLabel('Parameter').fill('/data/bench');
    await form.getByRole('button', { name: 'Create store' }).click();
    await page.locator('.detail-header h2', { hasText: name }).waitFor();
    assert.deepEqual(await zolcfgJson(dir, 'list', 'stores'),
      [{ name, storetype: 'CSV', parameter: '/data/bench' }]);

    const parameter = field(page, 'parameter').getByLabel('parameter');
    await parameter.fill('/data/other');
    await parameter.press('Enter');
    await eventually(async () => (await zolcfgJson(dir, 'get', 'store', name, 'parameter'))
      === '/data/other', 'the parameter is written');

    const nameField = field(page, 'name').getByLabel('name');
    await nameField.fill('Bench 2');
    await nameField.press('Enter');
    await page.locator('.detail-header h2', { hasText: 'Bench 2' }).waitFor();
    await page.locator('.items .item[aria-current]', { hasText: 'Bench 2' }).waitFor();
    const renamed = await zolcfgJson(dir, 'list', 'stores');
    assert.deepEqual(renamed.map((store) => store.name), ['Bench 2']);
    await shot(page, 'store-1280x800');

    await page.getByRole('button', { name: 'Delete store Bench 2' }).click();
    await page.getByRole('button', { name: 'Delete', exact: true }).click();
    await page.locator('.items', { hasText: 'No stores yet.' }).waitFor();
    assert.deepEqual(await zolcfgJson(dir, 'list', 'stores'), []);
  });
});

test('file filters are added, made the default and removed (with --env)', async () => {
  await withPage(['--env'], async ({ page, dir }) => {
    await item(page, 'DAT').click();
    const filters = page.locator('.card', { hasText: 'File filters' });
    await filters.getByLabel('Extension').fill('dax');
    await filters.getByLabel('Description').fill('DAT index files');
    await filters.getByRole('button', { name: 'Add filter' }).click();
    await filters.locator('tr[data-extension="dax"]').waitFor();

    const toggle = filters.getByRole('button', { name: 'dax (DAT index files) is the default' });
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
    await toggle.click();
    await filters.locator('tr[data-extension="dax"] [aria-pressed="true"]').waitFor();
    const chosen = await zolcfgJson(dir, 'get', 'storetype', 'DAT', 'defaultfilefilter');
    assert.equal(chosen.extension, 'dax');
    // Pressed again, it clears the default; the focus stays on it.
    await toggle.click();
    await filters.locator('tr[data-extension="dax"] [aria-pressed="false"]').waitFor();
    assert.equal(await zolcfgJson(dir, 'get', 'storetype', 'DAT', 'defaultfilefilter'), null);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
      'dax (DAT index files) is the default');

    await filters.getByRole('button', { name: 'remove dax (DAT index files)' }).click();
    await filters.locator('tr[data-extension="dax"]').waitFor({ state: 'detached' });
    const left = await zolcfgJson(dir, 'list', 'filters', 'DAT');
    assert.ok(!left.some((filter) => filter.extension === 'dax'), 'the filter is gone');
  });
});

test('an export document is previewed as its plan, then imported', async () => {
  await withPage([], async ({ page, dir }) => {
    const document = await zolcfgJson(dir, 'export');
    document.storetypes.find((storeType) => storeType.name === 'CSV').alias = 'Imported alias';
    const file = join(dir, 'document.json');
    writeFileSync(file, JSON.stringify(document));
    const refused = join(dir, 'refused.json');
    writeFileSync(refused, JSON.stringify({ storetypes: 5 }));
    const sources = join(dir, 'sources.ini');
    const before = iniValue(sources, 'CSV', 'alias');

    await page.getByRole('link', { name: 'Export and import' }).click();
    const form = page.locator('form[aria-label="import a document"]');
    await form.getByLabel('Export document').setInputFiles(refused);
    await form.getByRole('button', { name: 'Preview' }).click();
    await form.locator('.problems li', { hasText: '/storetypes' }).waitFor();
    assert.match(await form.locator('.refusal').textContent(), /not a configuration document/);

    await form.getByLabel('Export document').setInputFiles(file);
    await form.getByRole('button', { name: 'Preview' }).click();
    await form.locator('.plan li', {
      hasText: `storetype "CSV" alias: ${JSON.stringify(before)} -> "Imported alias"`,
    }).waitFor();
    assert.equal(await form.locator('.plan li').count(), 1);
    assert.equal(iniValue(sources, 'CSV', 'alias'), before, 'the preview wrote nothing');
    await shot(page, 'import-1280x800');

    await form.getByRole('button', { name: 'Import' }).click();
    await form.locator('h4', { hasText: 'Imported: 1 step' }).waitFor();
    assert.equal(iniValue(sources, 'CSV', 'alias'), 'Imported alias');
  });
});

test('an edit with the keyboard alone: focus shows, Escape undoes, Enter writes', async () => {
  await withPage([], async ({ page, dir }) => {
    // Tabs from the top of the page to the given element; fails after `limit` presses.
    const tabTo = async (matches, what, limit = 80) => {
      for (let presses = 0; presses < limit; presses += 1) {
        await page.keyboard.press('Tab');
        if (await page.evaluate(matches)) return;
      }
      assert.fail(`Tab never reached ${what}`);
    };
    await tabTo(() => document.activeElement?.textContent?.includes('FILES') &&
      document.activeElement.matches('a.item'), 'the FILES entry');
    const outline = await page.evaluate(
      () => getComputedStyle(document.activeElement).outlineStyle);
    assert.notEqual(outline, 'none', 'the focused entry shows its focus');
    await page.keyboard.press('Enter');
    await page.locator('.detail-header h2', { hasText: 'FILES' }).waitFor();

    await tabTo(() => document.activeElement?.id?.startsWith('attribute-alias'), 'the alias field');
    const before = await page.evaluate(() => document.activeElement.value);
    // Tab selects the whole text; End puts the caret after it.
    await page.keyboard.press('End');
    await page.keyboard.type(' (typed)');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.activeElement.value), before, 'Escape undoes');
    await page.keyboard.press('End');
    await page.keyboard.type(' (kept)');
    await page.keyboard.press('Enter');
    await page.locator('#status', { hasText: 'alias of store type FILES saved' }).waitFor();
    assert.equal(await zolcfgJson(dir, 'get', 'storetype', 'FILES', 'alias'), `${before} (kept)`);
  });
});
