// Drives Debian's chromium through the pages served by `servora --serve`: the menu page's search, chips,
// quantity clamping and basket; the whole cashier-paid journey across the customer, cashier and service
// pages; a mobile-money payment through the Papi sandbox; guests following their orders on the tracking
// page; and an open menu that learns what another table just emptied.
//
// Environment: SERVORA_BIN (the servora executable), PAPI_SANDBOX_BIN (tools/papi-sandbox/papi-sandbox),
// optionally SERVORA_SCREENSHOT_DIR (PNG of every page visited, at 360 and 1280 px; the tracking page at
// 390 px in each of its states).
import { execFileSync, spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function ensureDependencies() {
  const lock = JSON.parse(readFileSync(join(here, 'package-lock.json'), 'utf8'));
  const wanted = lock.packages['node_modules/playwright-core'].version;
  const installed = join(here, 'node_modules', 'playwright-core', 'package.json');
  if (existsSync(installed) && JSON.parse(readFileSync(installed, 'utf8')).version === wanted) return;
  execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: here, stdio: 'inherit' });
}
ensureDependencies();
const { chromium } = await import('playwright-core');

const servoraBin = process.env.SERVORA_BIN;
const sandboxBin = process.env.PAPI_SANDBOX_BIN;
const screenshotDir = process.env.SERVORA_SCREENSHOT_DIR || '';
if (!servoraBin || !existsSync(servoraBin)) throw new Error('SERVORA_BIN must name the servora executable');
if (!sandboxBin || !existsSync(sandboxBin)) throw new Error('PAPI_SANDBOX_BIN must name the papi-sandbox executable');

const started = [];
const dataDir = mkdtempSync(join(tmpdir(), 'servora-browser-'));
const results = [];

// ---------------------------------------------------------------------------------------------------------------
// Processes

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts a process and resolves with it once `ready(lines)` holds for what it has printed so far.
function startProcess(command, args, env, ready, label) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    started.push(child);
    const lines = [];
    let settled = false;
    const timer = setTimeout(() => finish(new Error(`${label} did not start in time:\n${lines.join('\n')}`)), 60000);
    function finish(error) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (error) reject(error);
      else resolve({ child, lines });
    }
    let pending = '';
    child.stdout.on('data', (chunk) => {
      pending += chunk.toString('utf8');
      const parts = pending.split('\n');
      pending = parts.pop();
      lines.push(...parts);
      if (ready(lines)) finish();
    });
    child.stderr.on('data', (chunk) => process.stderr.write(`[${label}] ${chunk}`));
    child.once('exit', (code) => finish(new Error(`${label} exited with ${code} before it was ready:\n${lines.join('\n')}`)));
  });
}

function stopProcess(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    child.kill('SIGTERM');
  });
}

function servoraEnv(port, extra = {}) {
  return { SERVORA_DATA_DIR: dataDir, SERVORA_HTTP_PORT: String(port), QT_QPA_PLATFORM: 'offscreen', ...extra };
}

// The links printed by `servora --serve`, rewritten to loopback (the printed host is a LAN address).
function parseLinks(lines, port) {
  const local = (text) => {
    const url = new URL(text.trim());
    return `http://127.0.0.1:${port}${url.pathname}${url.search}`;
  };
  const menus = [];
  let service = null;
  let cashier = null;
  const stations = {};
  for (const line of lines) {
    let match;
    if ((match = /^Poste (.*): (\S+)$/.exec(line))) stations[match[1]] = local(match[2]);
    if ((match = /^Menu (.*): (\S+)$/.exec(line))) menus.push({ table: match[1], url: local(match[2]) });
    else if ((match = /^Service: (\S+)$/.exec(line))) service = local(match[1]);
    else if ((match = /^Caisse: (\S+)$/.exec(line))) cashier = local(match[1]);
  }
  return { menus, service, cashier, stations };
}

const serverReady = (lines) => lines.some((line) => line.startsWith('Caisse: '));

// The running server may hold a write lock for a moment: wait for it rather than fail.
const sqliteArgs = (...rest) => ['-cmd', '.timeout 10000', join(dataDir, 'servora.db'), ...rest];

function sql(text) {
  execFileSync('sqlite3', sqliteArgs(), { input: text });
}

const quote = (text) => `'${String(text).replace(/'/g, "''")}'`;

// ---------------------------------------------------------------------------------------------------------------
// Checks

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

function assertEqual(actual, expected, message) {
  if (actual !== expected) throw new Error(`${message}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}

// Money as the pages show it, compared without caring which kind of space separates the groups.
const compact = (text) => String(text).replace(/[\s\u00a0\u202f]+/g, ' ').trim();
const money = (value) =>
  compact(new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'MGA', minimumFractionDigits: 0, maximumFractionDigits: 0 }).format(value));

// A check that stops answering fails on its own instead of holding up every check after it until the
// whole run is killed.
const kCheckTimeoutMs = 120000;
async function check(name, body) {
  const begin = Date.now();
  let timer;
  try {
    const overdue = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no end after ${kCheckTimeoutMs} ms`)), kCheckTimeoutMs);
    });
    await Promise.race([body(), overdue]);
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${Date.now() - begin} ms)`);
  } catch (error) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${error && error.stack ? error.stack : error}`);
  } finally {
    clearTimeout(timer);
  }
}

// Closes a page once its document has loaded: Chromium can lose a close that arrives while a navigation is
// being committed (the staff pages reload themselves), and the close would then never answer.
async function closePage(page) {
  await page.waitForLoadState('load').catch(() => {});
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, 5000); });
  await Promise.race([page.close().catch(() => {}), late]);
  clearTimeout(timer);
}

let browser; // the persistent context of a fresh profile
let profileDir;
const pageErrors = [];

async function newPage(width = 390) {
  const page = await browser.newPage();
  await page.setViewportSize({ width, height: 844 });
  page.setDefaultTimeout(15000);
  page.on('pageerror', (error) => pageErrors.push(`${page.url()}: ${error.message}`));
  // A page that breaks its own content security policy loses a script, a style or an image.
  page.on('console', (message) => {
    if (message.type() === 'error' && message.text().includes('Content Security Policy'))
      pageErrors.push(`${page.url()}: ${message.text()}`);
  });
  return page;
}

let shotIndex = 0;
async function screenshot(page, name, sizes = [360, 1280]) {
  if (!screenshotDir) return;
  const width = page.viewportSize().width;
  for (const size of sizes) {
    await page.setViewportSize({ width: size, height: 844 });
    await page.screenshot({ path: join(screenshotDir, `${String(++shotIndex).padStart(2, '0')}-${name}-${size}.png`), fullPage: true });
  }
  await page.setViewportSize({ width, height: 844 });
}

// Marks the document so that a later check can tell whether the page reloaded by itself.
const markDocument = (page) => page.evaluate(() => { window.__servoraMark = true; });
const documentWasReplaced = (page) => page.evaluate(() => window.__servoraMark !== true);

const visibleCards = (page) =>
  page.$$eval('.product-card', (cards) => cards.filter((card) => !card.hidden && card.offsetParent !== null).map((card) => card.dataset.name));

async function cardInput(page, name) {
  const id = await page.$eval(`.product-card[data-name="${name.replace(/"/g, '\\"')}"] input[data-product-input]`, (input) => input.id);
  return page.locator(`#${id}`);
}

// ---------------------------------------------------------------------------------------------------------------
// Set-up: a first start creates the database with its demonstration data; products and the Papi settings are
// then added, and the server starts again.

const searchProducts = ['Café crème', 'Café glacé', 'Cafe latte', 'Caféine shot', 'Frappé café', 'Décaféiné', 'Café noir', 'Irish café'];
const hostileName = 'A & B <x> "q" \'y\' </script>';
const captureToken = randomUUID();
const sandboxApiKey = 'sandbox-key-' + randomUUID();
const captureApiKey = 'capture-key-' + randomUUID();

let server;
let links;
let sandbox;
let sandboxBase;

try {
  const port = await freePort();
  const first = await startProcess(servoraBin, ['--serve'], servoraEnv(port), serverReady, 'servora (first start)');
  await stopProcess(first.child);

  sandbox = await startProcess(sandboxBin, ['--port', '0', '--api-key', sandboxApiKey, '--capture-api-key', captureApiKey], {},
    (lines) => lines.some((line) => line.startsWith('listening on ')), 'papi-sandbox');
  sandboxBase = /listening on (\S+)/.exec(sandbox.lines.find((line) => line.startsWith('listening on ')))[1];

  const products = [
    ...searchProducts.map((name, index) => ({ category: 'Cafés', name, price: 3000 + index * 500, stock: 5 })),
    { category: 'Desserts', name: 'Tarte fine', price: 6000, stock: 2.5 },
    { category: 'Desserts', name: hostileName, price: 1000, stock: 3 },
    // Emptied or restocked while a menu is open (one is sold out when the menus are first shown).
    { category: 'Grillades', name: 'Samoussa', price: 1500, stock: 2 },
    { category: 'Grillades', name: 'Brochette', price: 2500, stock: 5 },
    { category: 'Grillades', name: 'Jus frais', price: 2000, stock: 0 },
    // Followed on the tracking page.
    { category: 'Grillades', name: 'Poisson grillé', price: 9000, stock: 20 },
  ];
  const settings = {
    papi_api_key: sandboxApiKey,
    mobile_money_enabled: '1',
    papi_webhook_site_url: `${sandboxBase}/${captureToken}`,
    papi_webhook_site_api_key: captureApiKey,
    papi_client_name: 'Servora tests',
  };
  sql([
    'BEGIN;',
    `INSERT INTO categories (name, display_order) VALUES ('Cafés', 90), ('Desserts', 91), ('Grillades', 92);`,
    ...products.map((p, index) =>
      `INSERT INTO products (category_id, name, reference, unit_price, stock_quantity, description) VALUES (` +
      `(SELECT id FROM categories WHERE name = ${quote(p.category)}), ${quote(p.name)}, 'BR-${index + 1}', ${p.price}, ${p.stock}, ` +
      `${quote('Produit de test ' + (index + 1))});`),
    ...Object.entries(settings).map(([key, value]) =>
      `INSERT OR REPLACE INTO app_settings (setting_key, setting_value) VALUES (${quote(key)}, ${quote(value)});`),
    'COMMIT;',
  ].join('\n'));

  server = await startProcess(servoraBin, ['--serve'], servoraEnv(port, { SERVORA_PAPI_BASE_URL: sandboxBase }), serverReady, 'servora');
  links = parseLinks(server.lines, port);
  assert(links.menus.length > 0 && links.service && links.cashier, `links missing from:\n${server.lines.join('\n')}`);

  // A fresh profile directory (playwright passes it to chromium as --user-data-dir).
  profileDir = mkdtempSync(join(tmpdir(), 'servora-chromium-'));
  browser = await chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    locale: 'fr-FR',
    viewport: { width: 390, height: 844 },
    // "venue.lan" stands for the venue computer's address on its network: plain HTTP to a host that is not
    // this one, where the browser is not in a secure context. "other.lan" is another site on that network.
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--host-resolver-rules=MAP venue.lan 127.0.0.1, MAP other.lan 127.0.0.1'],
  });

  const menuUrl = links.menus[0].url;

  // -------------------------------------------------------------------------------------------------------------
  await check('search: accent-insensitive, highlighted, at most 6 suggestions', async () => {
    const page = await newPage();
    await page.goto(menuUrl);
    await page.fill('#menu-search-input', 'cafe');
    await page.waitForSelector('#menu-search-suggestions:not([hidden])');
    const suggestions = await page.$$eval('.search-suggestion', (buttons) =>
      buttons.map((button) => ({ name: button.dataset.suggestionName, bold: button.querySelector('strong')?.textContent ?? null })));
    assertEqual(suggestions.length, 6, 'suggestions shown for "cafe"');
    const creme = suggestions.find((s) => s.name === 'Café crème');
    assert(creme, `"Café crème" among ${JSON.stringify(suggestions)}`);
    assertEqual(creme.bold, 'Café', 'bold part of the "Café crème" suggestion');
    assertEqual(await page.textContent('.search-suggestions-label'), 'Resultats', 'suggestion label');
    await screenshot(page, 'menu-suggestions');

    // Choosing a suggestion commits it and filters the cards.
    await page.click('.search-suggestion[data-suggestion-name="Café crème"]');
    assert(await page.isHidden('#menu-search-suggestions'), 'suggestions hidden after a choice');
    assertEqual(await page.inputValue('#menu-search-input'), 'Café crème', 'search box after a choice');
    assertEqual(JSON.stringify(await visibleCards(page)), JSON.stringify(['Café crème']), 'visible cards');
    assertEqual(await page.textContent('#menu-search-summary'), 'Toutes les categories - Recherche: "Café crème" - 1 article', 'summary');

    // A search without match shows the empty block; clearing the box brings everything back.
    await page.fill('#menu-search-input', 'zzz');
    await page.press('#menu-search-input', 'Enter');
    assert(await page.isHidden('#menu-results'), 'results hidden without match');
    assertEqual(compact(await page.textContent('#menu-filter-empty span')), "La recherche n'a donne aucun resultat.", 'empty text');
    await page.fill('#menu-search-input', '');
    assert(await page.isVisible('#menu-results'), 'results back after clearing');
    assert((await visibleCards(page)).length >= searchProducts.length + 2, 'every card visible again');

    // Escape hides the suggestions.
    await page.fill('#menu-search-input', 'tarte');
    await page.waitForSelector('#menu-search-suggestions:not([hidden])');
    await page.press('#menu-search-input', 'Escape');
    assert(await page.isHidden('#menu-search-suggestions'), 'Escape hides the suggestions');
    await closePage(page);
  });

  await check('the basket form gets a one-time key of its own at every load', async () => {
    const page = await newPage();
    const keyOf = () => page.getAttribute('#checkout-form input[name="form_key"]', 'value');
    await page.goto(menuUrl);
    const first = await keyOf();
    assert(/^[0-9a-f]{32}$/.test(first || ''), `form key after load: ${first}`);
    await page.reload();
    const second = await keyOf();
    assert(/^[0-9a-f]{32}$/.test(second || ''), `form key after reload: ${second}`);
    assert(first !== second, 'a reload makes a new key');
    await closePage(page);
  });

  await check('category chips filter the sections', async () => {
    const page = await newPage();
    await page.goto(menuUrl);
    const dessertsId = await page.$eval('.category-section[data-category-name="Desserts"]', (section) => section.dataset.categoryId);
    await page.click(`.filter-chip[data-category-filter="${dessertsId}"]`);
    assertEqual(await page.$$eval('.filter-chip.is-active', (chips) => chips.map((chip) => chip.dataset.categoryFilter).join()), dessertsId, 'active chip');
    const sections = await page.$$eval('.category-section', (all) => all.filter((s) => !s.hidden).map((s) => s.dataset.categoryName));
    assertEqual(JSON.stringify(sections), JSON.stringify(['Desserts']), 'visible sections');
    assertEqual(await page.textContent('#menu-search-summary'), 'Desserts - 2 articles', 'summary');
    await page.fill('#menu-search-input', 'tarte');
    await page.press('#menu-search-input', 'Enter');
    assertEqual(await page.textContent('.category-section[data-category-name="Desserts"] [data-category-count]'), '1 article', 'section count');
    await page.fill('#menu-search-input', '');
    await page.click('.filter-chip[data-category-filter="all"]');
    assert((await visibleCards(page)).length >= searchProducts.length + 2, 'all categories again');
    await closePage(page);
  });

  await check('quantities are clamped, the basket adds up', async () => {
    const page = await newPage();
    await page.goto(menuUrl);
    const creme = await cardInput(page, 'Café crème'); // 5 available
    for (const [typed, kept] of [['7', '5'], ['-2', '0'], ['2.7', '2']]) {
      await creme.fill(typed);
      assertEqual(await creme.inputValue(), kept, `typing ${typed}`);
    }
    // 2.5 available: plus stops at 2 once the basket is updated.
    const tarte = await cardInput(page, 'Tarte fine');
    const plus = page.locator(`button[data-action="increment"][data-target="${await tarte.getAttribute('id')}"]`);
    for (let i = 0; i < 4; i++) await plus.click();
    assertEqual(await tarte.inputValue(), '2', 'plus with 2.5 available');
    assertEqual(compact(await page.textContent(`.product-card[data-name="Tarte fine"] .availability`)), 'Disponible : 2.50', 'availability');
    const hostile = await cardInput(page, hostileName);
    await hostile.fill('1');

    const lines = await page.$$eval('#cart-items .cart-item', (items) => items.map((item) => ({
      name: item.querySelector('.cart-item-name').textContent,
      meta: item.querySelector('.cart-item-meta').textContent,
      total: item.querySelector('strong').textContent,
    })));
    assertEqual(lines.length, 3, 'basket lines');
    assertEqual(lines[0].name, 'Café crème', 'first line');
    assertEqual(compact(lines[0].meta), `2 x ${money(3000)}`, 'first line meta');
    assertEqual(compact(lines[0].total), money(6000), 'first line total');
    assert(lines.some((line) => line.name === hostileName), 'hostile name shown as text in the basket');
    assertEqual(await page.$$eval('x', (found) => found.length), 0, 'no element made from a product name');
    assertEqual(await page.textContent('#cart-count'), '5 articles', 'basket count');
    assertEqual(compact(await page.textContent('#cart-total')), money(6000 + 2 * 6000 + 1000), 'basket total');
    assert(await page.isHidden('#cart-empty'), 'empty note hidden');
    assertEqual(await page.isDisabled('#checkout-button'), false, 'button enabled');
    assertEqual(compact(await page.textContent('#checkout-button')), 'Vérifier la commande', 'label for cash');
    await page.check('input[name="payment_method"][value="MVOLA"]');
    assertEqual(compact(await page.textContent('#checkout-button')), 'Valider et payer', 'label for MVola');
    await screenshot(page, 'menu-basket');
    await page.check('input[name="payment_method"][value="CASH"]');
    assertEqual(compact(await page.textContent('#checkout-button')), 'Vérifier la commande', 'label back to cash');
    for (const input of [creme, tarte, hostile]) await input.fill('0');
    assert(await page.isDisabled('#checkout-button'), 'button disabled with an empty basket');
    assertEqual(await page.textContent('#cart-count'), '0 article', 'empty basket count');
    assert(await page.isHidden('#cart-items'), 'lines hidden with an empty basket');
    await closePage(page);
  });

  await check('journey: basket, review, cashier confirms, service serves', async () => {
    const menuLink = links.menus[0];
    const cashier = await newPage(1280);
    await cashier.goto(links.cashier);
    await screenshot(cashier, 'cashier-empty');
    const service = await newPage(1280);
    await service.goto(links.service);
    const pendingBefore = await service.$$eval('.grid > .panel:first-child .order-card', (cards) => cards.length);
    await markDocument(cashier);
    await markDocument(service);

    const customer = await newPage();
    await customer.goto(menuLink.url);
    const tarte = await cardInput(customer, 'Tarte fine');
    await tarte.fill('1');
    await Promise.all([customer.waitForURL(/\/order\/checkout/), customer.click('#checkout-button')]);
    assertEqual(await customer.textContent('h1'), 'Confirmation de commande', 'review page');
    assert((await customer.textContent('.items')).includes('Tarte fine'), 'review lists the product');
    await screenshot(customer, 'review');
    await customer.fill('#customer_payment_reference', 'OM-BROWSER-1');
    await Promise.all([customer.waitForURL(/\/order\/manual-confirm/), customer.click('.review-form button[type="submit"]')]);
    assertEqual(await customer.textContent('#result-title'), 'En attente de validation caisse', 'result title');
    assert(await customer.isVisible('.redirect-modal'), 'confirmation overlay');
    assertEqual(compact(await customer.textContent('.redirect-modal p')), 'Retour automatique au menu...', 'overlay text');
    await screenshot(customer, 'result-waiting');
    await customer.waitForURL((url) => url.pathname === '/order' && url.search.startsWith('?table='), { timeout: 10000 });

    // The cashier page notices the new payment by itself.
    await cashier.waitForSelector('.attempt-card', { timeout: 25000 });
    assert(await documentWasReplaced(cashier), 'cashier page reloaded by itself');
    const card = cashier.locator('.attempt-card', { hasText: 'OM-BROWSER-1' });
    assertEqual(await card.count(), 1, 'attempt with the customer reference');
    assert((await card.textContent()).includes(menuLink.table), 'attempt shows its table');
    await screenshot(cashier, 'cashier');
    await markDocument(service);
    await Promise.all([cashier.waitForURL(/\/cashier\?token=/), card.locator('button.confirm').click()]);
    assertEqual(await cashier.locator('.attempt-card', { hasText: 'OM-BROWSER-1' }).count(), 0, 'attempt gone after confirmation');

    // The service page shows the order under its table by itself, then marks it served.
    await service.waitForFunction((before) => document.querySelectorAll('.grid > .panel:first-child .order-card').length > before,
      pendingBefore, { timeout: 25000 });
    assert(await documentWasReplaced(service), 'service page reloaded by itself');
    const group = service.locator('.grid > .panel:first-child .table-group', { has: service.locator('h3', { hasText: menuLink.table }) });
    const order = group.locator('.order-card', { hasText: 'OM-BROWSER-1' });
    assertEqual(await order.count(), 1, 'order under its table');
    assert((await order.textContent()).includes('Tarte fine x 1'), 'order line');
    await screenshot(service, 'service');
    await Promise.all([service.waitForURL(/\/service\?token=/), order.locator('button[type="submit"]').click()]);
    assertEqual(await service.locator('.grid > .panel:first-child .order-card', { hasText: 'OM-BROWSER-1' }).count(), 0, 'order left the list to serve');
    assertEqual(await service.locator('.grid > .panel:last-child .order-card', { hasText: 'OM-BROWSER-1' }).count(), 1, 'order among the served');
    for (const page of [customer, cashier, service]) await closePage(page);
  });

  await check('cashier sees a payment short of stock before confirming it', async () => {
    const customer = await newPage();
    await customer.goto(links.menus[0].url);
    await (await cardInput(customer, 'Décaféiné')).fill('2');
    await Promise.all([customer.waitForURL(/\/order\/checkout/), customer.click('#checkout-button')]);
    await customer.fill('#customer_payment_reference', 'OM-SHORT-1');
    await Promise.all([customer.waitForURL(/\/order\/manual-confirm/), customer.click('.review-form button[type="submit"]')]);
    // The shelf holds less than the basket by the time the cashier looks: a miscount found in the kitchen.
    sql(`UPDATE products SET stock_quantity = 1 WHERE name = 'Décaféiné';`);

    const cashier = await newPage(1280);
    await cashier.goto(links.cashier);
    const card = cashier.locator('.attempt-card', { hasText: 'OM-SHORT-1' });
    assertEqual(await card.count(), 1, 'attempt listed');
    assertEqual(compact(await card.locator('.stock-warning').textContent()), 'Stock insuffisant : 1 manquant(s)', 'warning on the card');
    assert(await card.locator('.stock-warning').isVisible(), 'warning visible');
    await screenshot(cashier, 'cashier-short-of-stock');
    assertEqual(await cashier.locator('.attempt-card', { hasNotText: 'OM-SHORT-1' }).locator('.stock-warning').count(), 0,
      'other cards carry no warning');
    // Confirming still makes the order.
    await Promise.all([cashier.waitForURL(/\/cashier\?token=/), card.locator('button.confirm').click()]);
    assertEqual(await cashier.locator('.attempt-card', { hasText: 'OM-SHORT-1' }).count(), 0, 'attempt gone after confirmation');
    for (const page of [customer, cashier]) await closePage(page);
  });

  await check('mobile money through the sandbox, from the menu to the receipt', async () => {
    const page = await newPage();
    await page.goto(links.menus[0].url);
    await (await cardInput(page, 'Café noir')).fill('2');
    await page.check('input[name="payment_method"][value="MVOLA"]');
    assertEqual(compact(await page.textContent('#checkout-button')), 'Valider et payer', 'button label');
    await Promise.all([page.waitForURL((url) => url.href.startsWith(sandboxBase)), page.click('#checkout-button')]);
    await screenshot(page, 'sandbox-payment');
    await Promise.all([page.waitForURL(/\/order\/payment\/success/, { timeout: 20000 }), page.click('button[value="pay"]')]);
    await page.waitForFunction(() => document.getElementById('result-title')?.textContent === 'Commande confirmée', null, { timeout: 30000 });
    assert(await page.isVisible('.panel.success'), 'green state');
    const meta = compact(await page.textContent('.meta-grid'));
    assert(/CommandeCMD-\d{8}-\d{6}-\d{4}/.test(meta.replace(/ /g, '')), `order number in ${meta}`);
    assert(/ReçuRCP-\d{8}-\d{5}/.test(meta.replace(/ /g, '')), `receipt number in ${meta}`);
    assert((await page.textContent('.items')).includes('Café noir'), 'receipt lists the product');
    await screenshot(page, 'receipt');
    await closePage(page);
  });

  // -------------------------------------------------------------------------------------------------------------
  // Guests follow their orders.

  const origin = new URL(links.menus[0].url).origin;
  const trackState = (page) => page.evaluate(() => {
    const panel = document.getElementById('track-panel');
    return {
      payment: panel.dataset.payment,
      service: panel.dataset.service,
      title: document.getElementById('track-title').textContent,
      subtitle: document.getElementById('track-subtitle').textContent,
      steps: Array.from(panel.querySelectorAll('.step')).map((step) => step.className.replace('step', '').trim() || 'todo'),
      number: document.getElementById('track-order-number')?.textContent ?? null,
      message: document.getElementById('track-message')?.textContent ?? null,
      hint: !!panel.querySelector('.polling-hint'),
    };
  });
  const waitForTrackTitle = (page, title, timeout = 6000) =>
    page.waitForFunction((wanted) => document.getElementById('track-title')?.textContent === wanted, title, { timeout });
  const steps = (...names) => JSON.stringify(names);

  // Orders one dish from a table's menu, paid at the cashier with this reference; answers once the receipt
  // has returned to the menu by itself and the guest has tapped "Suivre ma commande" there.
  async function orderAtTheCashier(page, menuUrl, reference) {
    await page.goto(menuUrl);
    await (await cardInput(page, 'Poisson grillé')).fill('1');
    await Promise.all([page.waitForURL(/\/order\/checkout/), page.click('#checkout-button')]);
    await page.fill('#customer_payment_reference', reference);
    await Promise.all([page.waitForURL(/\/order\/manual-confirm/), page.click('.review-form button[type="submit"]')]);
    const receiptLink = await page.getAttribute('.actions a.button.secondary', 'href');
    assert(/^\/order\/track\?attempt=attempt-\d+-\d+$/.test(receiptLink || ''), `receipt links to the tracking page: ${receiptLink}`);
    await page.waitForURL((url) => url.pathname === '/order' && url.search.startsWith('?table='), { timeout: 10000 });
    await page.waitForSelector('#track-order-link:not([hidden])');
    assertEqual(await page.getAttribute('#track-order-link', 'href'), receiptLink, 'the menu leads to the same order');
    await Promise.all([page.waitForURL((url) => url.pathname === '/order/track'), page.click('#track-order-link')]);
    assertEqual(new URL(page.url()).pathname + new URL(page.url()).search, receiptLink, 'tracking page of the order');
    return receiptLink;
  }

  async function cashierDecides(reference, button) {
    const cashier = await newPage(1280);
    await cashier.goto(links.cashier);
    const card = cashier.locator('.attempt-card', { hasText: reference });
    assertEqual(await card.count(), 1, `cashier card of ${reference}`);
    await Promise.all([cashier.waitForURL(/\/cashier\?token=/), card.locator(`button.${button}`).click()]);
    await closePage(cashier);
  }

  async function waiterServes(orderNumber) {
    const service = await newPage(1280);
    await service.goto(links.service);
    const order = service.locator('.grid > .panel:first-child .order-card', { hasText: orderNumber });
    assertEqual(await order.count(), 1, `order ${orderNumber} to serve`);
    await Promise.all([service.waitForURL(/\/service\?token=/), order.locator('button[type="submit"]').click()]);
    await closePage(service);
  }

  await check('a cash order is followed on its tracking page until it is served', async () => {
    const customer = await newPage();
    const trackAddress = await orderAtTheCashier(customer, links.menus[0].url, 'OM-TRACK-1');
    let state = await trackState(customer);
    assertEqual(state.title, 'Commande envoyée', 'title while the cashier decides');
    assertEqual(state.subtitle, 'La caisse doit maintenant confirmer votre paiement avant l’envoi au service.', 'subtitle');
    assertEqual(JSON.stringify(state.steps), steps('done', 'current', 'todo', 'todo', 'todo'), 'steps while waiting');
    assertEqual(state.number, null, 'no order number yet');
    assert(state.hint, 'the page says it updates itself');
    await screenshot(customer, 'track-1-waiting', [390]);

    // The cashier confirms: the page shows it within 5 s, without reloading.
    await markDocument(customer);
    await cashierDecides('OM-TRACK-1', 'confirm');
    const confirmedAt = Date.now();
    await waitForTrackTitle(customer, 'En préparation');
    assert(Date.now() - confirmedAt <= 5000, `shown ${Date.now() - confirmedAt} ms after the confirmation`);
    assert(!(await documentWasReplaced(customer)), 'updated in place');
    state = await trackState(customer);
    assert(/^CMD-/.test(state.number || ''), `order number: ${state.number}`);
    assertEqual(JSON.stringify(state.steps), steps('done', 'done', 'current', 'todo', 'todo'), 'steps in preparation');
    await screenshot(customer, 'track-2-preparing', [390]);

    // The waiter serves it.
    await waiterServes(state.number);
    const servedAt = Date.now();
    await waitForTrackTitle(customer, 'Commande servie');
    assert(Date.now() - servedAt <= 5000, `shown ${Date.now() - servedAt} ms after the service`);
    state = await trackState(customer);
    assertEqual(JSON.stringify(state.steps), steps('done', 'done', 'done', 'done', 'done'), 'steps once served');
    assert(!state.hint, 'a served order promises no more updates');
    assert(!(await documentWasReplaced(customer)), 'still the same document');
    await screenshot(customer, 'track-3-served', [390]);

    // The page as served, before any script runs, shows the same state.
    const served = await (await customer.request.get(`${origin}${trackAddress}`)).text();
    assert(served.includes('<h1 id="track-title">Commande servie</h1>'), 'state in the page as served');

    // Back at the menu, the link leads to this order; the other table's menu has none.
    await Promise.all([customer.waitForURL(/\/order\?table=/), customer.click('#track-panel .actions a.button')]);
    await customer.waitForSelector('#track-order-link:not([hidden])');
    assertEqual(compact(await customer.textContent('#track-order-link')), 'Suivre ma commande', 'menu link text');
    assertEqual(await customer.getAttribute('#track-order-link', 'href'), trackAddress, 'menu link target');
    await screenshot(customer, 'menu-track-link', [390]);
    await customer.goto(links.menus[1].url);
    assert(await customer.isHidden('#track-order-link'), 'no link on another table\'s menu');
    await closePage(customer);
  });

  await check('a refused payment and a failed one read plainly on the tracking page', async () => {
    const refused = await newPage();
    await orderAtTheCashier(refused, links.menus[0].url, 'OM-TRACK-2');
    await markDocument(refused);
    await cashierDecides('OM-TRACK-2', 'refuse');
    await waitForTrackTitle(refused, 'Paiement refusé');
    let state = await trackState(refused);
    assertEqual(state.message, 'Paiement refusé par la caisse.', 'refusal reason');
    assertEqual(JSON.stringify(state.steps), steps('done', 'failed', 'todo', 'todo', 'todo'), 'steps after a refusal');
    assert(!state.hint && !(await documentWasReplaced(refused)), 'final, updated in place');
    await screenshot(refused, 'track-4-refused', [390]);
    await closePage(refused);

    // A payment that broke down keeps its technical cause to the manager.
    const failed = await newPage();
    await orderAtTheCashier(failed, links.menus[0].url, 'OM-TRACK-3');
    sql(`UPDATE payment_attempts SET status = 'technical_error', error_message = 'Bad state: délai dépassé' ` +
      `WHERE customer_payment_reference = 'OM-TRACK-3';`);
    await waitForTrackTitle(failed, 'Paiement non abouti');
    state = await trackState(failed);
    assertEqual(state.message, 'Le paiement n’a pas pu aboutir. Vous pouvez commander à nouveau depuis le menu ou payer à la caisse.', 'failure text');
    assert(!(await failed.content()).includes('Bad state'), 'technical cause not shown');
    await screenshot(failed, 'track-5-failed', [390]);
    await closePage(failed);
  });

  await check('a mobile-money order is followed from the sandbox to its service', async () => {
    const page = await newPage();
    await page.goto(links.menus[0].url);
    await (await cardInput(page, 'Poisson grillé')).fill('2');
    await page.check('input[name="payment_method"][value="MVOLA"]');
    await Promise.all([page.waitForURL((url) => url.href.startsWith(sandboxBase)), page.click('#checkout-button')]);
    const token = execFileSync('sqlite3', sqliteArgs(
      "SELECT attempt_token FROM payment_attempts WHERE payment_provider = 'papi_mvola' ORDER BY id DESC LIMIT 1;"))
      .toString().trim();

    // Followed from another tab while the payment is open at the operator.
    const tracker = await newPage();
    await tracker.goto(`${origin}/order/track?attempt=${encodeURIComponent(token)}`);
    let state = await trackState(tracker);
    assertEqual(state.title, 'Commande envoyée', 'title while paying');
    assertEqual(state.subtitle, 'Votre paiement mobile money est en cours de vérification.', 'mobile-money subtitle');
    await screenshot(tracker, 'track-0-mobile-money-waiting', [390]);
    await markDocument(tracker);

    await Promise.all([page.waitForURL(/\/order\/payment\/success/, { timeout: 20000 }), page.click('button[value="pay"]')]);
    await page.waitForFunction(() => document.getElementById('result-title')?.textContent === 'Commande confirmée', null, { timeout: 30000 });
    await waitForTrackTitle(tracker, 'En préparation');
    assert(!(await documentWasReplaced(tracker)), 'the other tab followed in place');

    // The receipt links to the same tracking page.
    await Promise.all([page.waitForURL(/\/order\/track\?attempt=/), page.click('.actions a.button.secondary')]);
    state = await trackState(page);
    assertEqual(state.title, 'En préparation', 'tracking page from the receipt');
    assertEqual(JSON.stringify(state.steps), steps('done', 'done', 'current', 'todo', 'todo'), 'steps');
    await waiterServes(state.number);
    await waitForTrackTitle(page, 'Commande servie');
    await waitForTrackTitle(tracker, 'Commande servie');
    await closePage(page);
    await closePage(tracker);
  });

  // -------------------------------------------------------------------------------------------------------------
  await check('an open menu learns what another table just emptied', async () => {
    const guest = await newPage();
    await guest.goto(links.menus[0].url);
    assertEqual(await guest.$$eval('.product-card[data-name="Jus frais"]', (cards) => cards.length), 0, 'sold-out product absent');
    const samoussa = await cardInput(guest, 'Samoussa'); // 2 left
    const brochette = await cardInput(guest, 'Brochette'); // 5 left
    await samoussa.fill('2');
    await brochette.fill('4');
    assertEqual(await guest.textContent('#cart-count'), '6 articles', 'basket before');

    const polls = [];
    guest.on('response', (response) => {
      if (response.url().includes('/order/availability?')) polls.push(response.status());
    });
    // Hidden (another app in front): no poll at all.
    const setVisibility = (state) => guest.evaluate((value) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => value });
      document.dispatchEvent(new Event('visibilitychange'));
    }, state);
    await setVisibility('hidden');

    // Meanwhile another table takes both Samoussas and three Brochettes, and a sold-out juice is restocked.
    const other = await newPage();
    await other.goto(links.menus[1].url);
    await (await cardInput(other, 'Samoussa')).fill('2');
    await (await cardInput(other, 'Brochette')).fill('3');
    await Promise.all([other.waitForURL(/\/order\/checkout/), other.click('#checkout-button')]);
    await Promise.all([other.waitForURL(/\/order\/manual-confirm/), other.click('.review-form button[type="submit"]')]);
    await closePage(other);
    sql(`UPDATE products SET stock_quantity = 4 WHERE name = 'Jus frais';`);
    await guest.waitForTimeout(11000);
    assertEqual(polls.length, 0, 'no request while hidden');

    // Visible again: it asks at once.
    await setVisibility('visible');
    await guest.waitForFunction(() =>
      document.querySelector('.product-card[data-name="Samoussa"] .availability')?.textContent === 'Épuisé', null, { timeout: 5000 });
    assert(await samoussa.isDisabled(), 'sold-out quantity disabled');
    assert(await guest.isDisabled('.product-card[data-name="Samoussa"] button[data-action="increment"]'), 'plus disabled');
    assertEqual(await samoussa.inputValue(), '0', 'sold-out quantity back to 0');
    assertEqual(await brochette.inputValue(), '2', 'quantity lowered to what is left');
    assertEqual(await brochette.getAttribute('max'), '2', 'limit lowered');
    assertEqual(compact(await guest.textContent('.product-card[data-name="Brochette"] .availability')), 'Disponible : 2', 'availability text');
    const notice = compact(await guest.textContent('#cart-notice'));
    assert(await guest.isVisible('#cart-notice'), 'basket notice shown');
    assert(notice.includes('« Samoussa » est épuisé et a été retiré du panier.'), `notice: ${notice}`);
    assert(notice.includes('« Brochette » : plus que 2 disponibles, quantité ajustée.'), `notice: ${notice}`);
    assertEqual(await guest.textContent('#cart-count'), '2 articles', 'basket after');
    assertEqual(compact(await guest.textContent('#cart-total')), money(2 * 2500), 'total after');
    assert(await guest.isVisible('#menu-news'), 'new products announced');
    assertEqual(compact(await guest.textContent('#menu-news span')), 'De nouveaux produits sont disponibles', 'announcement');
    await screenshot(guest, 'menu-availability', [390]);

    // Then every 10 s, answered 304 while nothing changes.
    const before = polls.length;
    await guest.waitForTimeout(10500);
    assert(polls.length > before, 'polled again within 10 s');
    assertEqual(polls[polls.length - 1], 304, 'unchanged availability answered 304');

    // The reload link brings the restocked product.
    await Promise.all([guest.waitForNavigation(), guest.click('#menu-news a')]);
    assertEqual(await guest.$$eval('.product-card[data-name="Jus frais"]', (cards) => cards.length), 1, 'restocked product shown');
    assert(await guest.isHidden('#menu-news'), 'no announcement on the fresh menu');
    await closePage(guest);
  });

  await check('result page polls the payment status and moves on by itself', async () => {
    const page = await newPage();
    await page.goto(links.menus[0].url);
    await (await cardInput(page, 'Irish café')).fill('1');
    await page.check('input[name="payment_method"][value="AIRTEL_MONEY"]');
    await Promise.all([page.waitForURL((url) => url.href.startsWith(sandboxBase)), page.click('#checkout-button')]);
    const token = execFileSync('sqlite3', sqliteArgs(
      "SELECT attempt_token FROM payment_attempts WHERE payment_provider = 'papi_airtel_money' ORDER BY id DESC LIMIT 1;"))
      .toString().trim();
    assert(token, 'attempt token of the Airtel payment');

    // Back from Papi before any notification: the payment is still being checked.
    let answer = { found: false, paymentStatus: 'PENDING' };
    await page.route('**/order/payment/status?**', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ paymentReference: 'x', ...answer }) }));
    const origin = new URL(links.menus[0].url).origin;
    await page.goto(`${origin}/order/payment/success?attempt=${encodeURIComponent(token)}`);
    assertEqual(await page.textContent('#result-title'), 'Paiement en cours de vérification', 'title while checking');
    await page.waitForFunction(() => document.getElementById('payment-polling-hint')?.textContent ===
      'Vérification automatique en cours. Nouvelle tentative dans quelques secondes.', null, { timeout: 8000 });
    await screenshot(page, 'result-polling');

    // A confirmation: the texts change at once, then the page is replaced by the success return.
    await markDocument(page);
    answer = { found: true, paymentStatus: 'SUCCESS' };
    await page.waitForFunction(() => document.getElementById('result-title')?.textContent === 'Paiement confirmé', null, { timeout: 8000 });
    assertEqual(await page.textContent('#payment-status-value'), 'Succès', 'payment status after confirmation');
    assertEqual(await page.textContent('#order-state-value'), 'Confirmation en cours', 'order state after confirmation');
    assertEqual(await page.textContent('#payment-polling-hint'), 'Paiement confirmé. Redirection en cours...', 'hint');
    answer = { found: false, paymentStatus: 'PENDING' };
    await page.waitForFunction(() => window.__servoraMark !== true, null, { timeout: 5000 });
    await page.waitForLoadState('load');
    assert(/\/order\/payment\/success\?attempt=/.test(page.url()), `success return: ${page.url()}`);

    // A refusal: the texts change at once, the failure return follows 600 ms later.
    answer = { found: true, paymentStatus: 'FAILED' };
    await page.waitForFunction(() => document.getElementById('result-title')?.textContent === 'Paiement refusé', null, { timeout: 8000 });
    const shownAt = Date.now();
    assertEqual(await page.textContent('#payment-status-value'), 'Echoue', 'payment status after refusal');
    assertEqual(await page.textContent('#order-state-value'), 'Non confirmée', 'order state after refusal');
    await page.unroute('**/order/payment/status?**');
    await page.waitForURL(/\/order\/payment\/failure\?attempt=/, { timeout: 5000 });
    assert(Date.now() - shownAt >= 400, 'the failure return waits a moment');
    // Only a stored "FAILED" notification ends a Papi payment: the failure return keeps checking.
    assertEqual(await page.textContent('#result-title'), 'Paiement en cours de vérification', 'failure return');
    assertEqual(await page.textContent('#result-subtitle'),
      'Le paiement reste en attente tant que Captahook n’a pas confirmé un échec Papi.', 'failure return message');
    await closePage(page);
  });

  await check('a form on another site cannot act with the cashier link', async () => {
    const cashierLink = new URL(links.cashier);
    const action = `${cashierLink.origin}/cashier/attempts/1/confirm?token=${encodeURIComponent(cashierLink.searchParams.get('token'))}`;
    const other = createHttpServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(`<!doctype html><form method="post" action="${action}"><button>Gagner un cadeau</button></form>`);
    });
    await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
    try {
      const page = await newPage();
      // Another host name for the same machine: another site to the browser.
      await page.goto(`http://localhost:${other.address().port}/`);
      const [answer] = await Promise.all([page.waitForNavigation(), page.click('button')]);
      assertEqual(answer.status(), 403, 'cross-site form refused');
      await closePage(page);
    } finally {
      other.close();
    }
  });


  // -------------------------------------------------------------------------------------------------------------
  // At the venue: phones reach the computer by its network address, over plain HTTP.

  const onVenue = (address) => {
    const url = new URL(address);
    url.hostname = 'venue.lan';
    return url.href;
  };
  const venueOrigin = new URL(onVenue(origin)).origin;
  const venueLinks = { cashier: onVenue(links.cashier), service: onVenue(links.service), menu: onVenue(links.menus[0].url) };

  // Pays one dish at the cashier from the venue's address; answers the reference's card once the cashier
  // page (already open) lists it.
  async function venueCashOrder(reference, dish = 'Poisson grillé') {
    const guest = await newPage();
    await guest.goto(venueLinks.menu);
    assertEqual(await guest.evaluate(() => window.isSecureContext), false, 'the menu is not in a secure context');
    await (await cardInput(guest, dish)).fill('1');
    await Promise.all([guest.waitForURL(/\/order\/checkout/), guest.click('#checkout-button')]);
    await guest.fill('#customer_payment_reference', reference);
    const [confirmed] = await Promise.all([guest.waitForNavigation(), guest.click('.review-form button[type="submit"]')]);
    assertEqual(confirmed.status(), 200, `guest's confirmation of ${reference}`);
    assertEqual(await guest.textContent('#result-title'), 'En attente de validation caisse', `result of ${reference}`);
    await closePage(guest);
  }

  async function venueCashierDecides(reference, button) {
    const cashier = await newPage(1280);
    await cashier.goto(venueLinks.cashier);
    assertEqual(await cashier.evaluate(() => window.isSecureContext), false, 'the cashier page is not in a secure context');
    const card = cashier.locator('.attempt-card', { hasText: reference });
    assertEqual(await card.count(), 1, `cashier card of ${reference}`);
    const [answer] = await Promise.all([cashier.waitForNavigation(), card.locator(`button.${button}`).click()]);
    assertEqual(answer.status(), 200, `"${button}" answered`);
    assert(/^\/cashier\?token=/.test(new URL(cashier.url()).pathname + new URL(cashier.url()).search), `back on the cashier page: ${cashier.url()}`);
    assertEqual(new URL(cashier.url()).hostname, 'venue.lan', 'still at the venue address');
    assertEqual(await cashier.locator('.attempt-card', { hasText: reference }).count(), 0, `${reference} left the list`);
    await closePage(cashier);
  }

  await check('at the venue address: a cash order, confirmed and served from the staff phones', async () => {
    await venueCashOrder('VENUE-1');
    await venueCashierDecides('VENUE-1', 'confirm');
    const orderNumber = execFileSync('sqlite3', sqliteArgs(
      "SELECT o.order_number FROM orders o JOIN payment_attempts pa ON pa.confirmed_order_id = o.id " +
      "WHERE pa.customer_payment_reference = 'VENUE-1';")).toString().trim();
    assert(/^CMD-/.test(orderNumber), `order made: ${orderNumber}`);

    const service = await newPage(1280);
    await service.goto(venueLinks.service);
    assertEqual(await service.evaluate(() => window.isSecureContext), false, 'the service page is not in a secure context');
    const order = service.locator('.grid > .panel:first-child .order-card', { hasText: orderNumber });
    assertEqual(await order.count(), 1, 'order to serve');
    const [answer] = await Promise.all([service.waitForNavigation(), order.locator('button[type="submit"]').click()]);
    assertEqual(answer.status(), 200, '"Marquer comme servie" answered');
    assertEqual(await service.locator('.grid > .panel:last-child .order-card', { hasText: orderNumber }).count(), 1, 'order served');
    await closePage(service);
  });

  await check('at the venue address: the cashier refuses a payment', async () => {
    await venueCashOrder('VENUE-2');
    await venueCashierDecides('VENUE-2', 'refuse');
    const status = execFileSync('sqlite3', sqliteArgs(
      "SELECT cashier_status FROM payment_attempts WHERE customer_payment_reference = 'VENUE-2';")).toString().trim();
    assertEqual(status, 'refused', 'refusal stored');
  });

  await check('at the venue address: "Vérifier maintenant" on a mobile-money payment left without answer', async () => {
    const guest = await newPage();
    await guest.goto(venueLinks.menu);
    await (await cardInput(guest, 'Café crème')).fill('1');
    await guest.check('input[name="payment_method"][value="ORANGE_MONEY"]');
    await Promise.all([guest.waitForURL((url) => url.href.startsWith(sandboxBase)), guest.click('#checkout-button')]);
    await closePage(guest); // the guest never pays: Papi says nothing
    sql("UPDATE payment_attempts SET created_at = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime', '-10 minutes') " +
      "WHERE id = (SELECT MAX(id) FROM payment_attempts WHERE payment_provider = 'papi_orange_money');");

    const cashier = await newPage(1280);
    await cashier.goto(venueLinks.cashier);
    const card = cashier.locator('.attempt-card.silent');
    assertEqual(await card.count(), 1, 'the silent payment is flagged');
    const [answer] = await Promise.all([cashier.waitForNavigation({ timeout: 30000 }), card.locator('button.check').click()]);
    assertEqual(answer.status(), 200, '"Vérifier maintenant" answered');
    assertEqual(new URL(cashier.url()).pathname, '/cashier', 'back on the cashier page');
    assertEqual(await cashier.locator('.attempt-card.silent').count(), 1, 'still flagged: Papi has said nothing');
    await closePage(cashier);
  });

  await check('at the venue address: a mobile-money success after the cashier refused waits for the cashier', async () => {
    const guest = await newPage();
    await guest.goto(venueLinks.menu);
    await (await cardInput(guest, 'Café glacé')).fill('1');
    await guest.check('input[name="payment_method"][value="MVOLA"]');
    await Promise.all([guest.waitForURL((url) => url.href.startsWith(sandboxBase)), guest.click('#checkout-button')]);
    const id = execFileSync('sqlite3', sqliteArgs(
      "SELECT MAX(id) FROM payment_attempts WHERE payment_provider = 'papi_mvola';")).toString().trim();
    sql("UPDATE payment_attempts SET created_at = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime', '-10 minutes') " +
      `WHERE id = ${id};`);
    const actionOf = (what) => `form[action^="/cashier/attempts/${id}/${what}?"] button`;

    // The operator has not answered; the cashier refuses the payment from the phone page.
    const cashier = await newPage(1280);
    await cashier.goto(venueLinks.cashier);
    const [refused] = await Promise.all([cashier.waitForNavigation(), cashier.click(actionOf('refuse'))]);
    assertEqual(refused.status(), 200, '"Refuser" answered');

    // The guest pays at the operator after all: no order, the guest is told the cashier decides.
    await Promise.all([guest.waitForURL(/\/order\/payment\/success/, { timeout: 20000 }), guest.click('button[value="pay"]')]);
    await guest.waitForFunction(() => document.body.textContent.includes('Paiement reçu après le refus de la caisse'),
      null, { timeout: 30000 });
    const orders = () => execFileSync('sqlite3', sqliteArgs(
      `SELECT COUNT(*) FROM orders WHERE payment_attempt_id = ${id};`)).toString().trim();
    assertEqual(orders(), '0', 'no order made by a success after the refusal');

    await cashier.goto(venueLinks.cashier);
    const card = cashier.locator('.attempt-card', { has: cashier.locator(actionOf('refund')) });
    assertEqual(await card.count(), 1, 'the payment waits for the cashier\'s choice');
    const said = compact(await card.textContent());
    assert(said.includes(`Payé après refus — ${money(3500)}, MVola, réf.`), `what the card says: ${said}`);
    await screenshot(cashier, 'cashier-paid-after-refusal', [1280]);
    const [refunded] = await Promise.all([cashier.waitForNavigation(), cashier.click(actionOf('refund'))]);
    assertEqual(refunded.status(), 200, '"À rembourser" answered');
    assertEqual(await cashier.locator(actionOf('refund')).count(), 0, 'decided');
    assertEqual(execFileSync('sqlite3', sqliteArgs(`SELECT cashier_status FROM payment_attempts WHERE id = ${id};`))
      .toString().trim(), 'to_refund', 'kept as money to give back');
    assertEqual(orders(), '0', 'still no order');
    for (const page of [guest, cashier]) await closePage(page);
  });

  await check('at the venue address: a form on another site is refused in French', async () => {
    const cashierLink = new URL(venueLinks.cashier);
    const action = `${cashierLink.origin}/cashier/attempts/1/confirm?token=${encodeURIComponent(cashierLink.searchParams.get('token'))}`;
    const serveAction = `${new URL(venueLinks.service).origin}/service/orders/1/serve?token=${encodeURIComponent(new URL(venueLinks.service).searchParams.get('token'))}`;
    const other = createHttpServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      const target = request.url === '/serve' ? serveAction : action;
      // A sandboxed frame's form says "Origin: null", as a page that hides where it comes from would.
      const sandboxed = request.url === '/sandboxed';
      response.end(sandboxed
        ? `<!doctype html><iframe sandbox="allow-forms allow-top-navigation" srcdoc='<form method="post" target="_top" action="${action}"><button>Gagner</button></form>'></iframe>`
        : `<!doctype html><form method="post" action="${target}"><button>Gagner un cadeau</button></form>`);
    });
    await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
    try {
      for (const path of ['/', '/serve']) {
        const page = await newPage();
        await page.goto(`http://other.lan:${other.address().port}${path}`);
        const [answer] = await Promise.all([page.waitForNavigation(), page.click('button')]);
        assertEqual(answer.status(), 403, `cross-site form refused (${path})`);
        const text = compact(await page.textContent('body'));
        assert(text.includes('elle a été refusée'), `French refusal: ${text}`);
        assert(!text.includes('Forbidden'), 'no bare English text');
        await closePage(page);
      }
      const page = await newPage();
      await page.goto(`http://other.lan:${other.address().port}/sandboxed`);
      const [answer] = await Promise.all([page.waitForNavigation(), page.frameLocator('iframe').locator('button').click()]);
      assertEqual(answer.status(), 403, 'a form sending "Origin: null" is refused');
      await closePage(page);
    } finally {
      other.close();
    }
  });

  await check('at the venue address: a paid order reaches its station only, which prepares it', async () => {
    assert(links.stations.Bar && links.stations.Cuisine, `station links printed: ${Object.keys(links.stations)}`);
    const bar = await newPage(1280);
    await bar.setViewportSize({ width: 1280, height: 800 });
    await bar.goto(onVenue(links.stations.Bar));
    assertEqual(await bar.evaluate(() => window.isSecureContext), false, 'the station page is not in a secure context');
    assertEqual(compact(await bar.textContent('#sound')), 'Activer le son', 'sound button first');
    await bar.click('#sound');
    assertEqual(await bar.getAttribute('#station', 'data-sound'), 'on', 'sound allowed');
    const kitchen = await newPage(1280);
    await kitchen.goto(onVenue(links.stations.Cuisine));
    const rings = Number(await bar.getAttribute('#station', 'data-rings'));

    // A guest orders two drinks of the bar, one with a note written on the menu, and pays at the cashier.
    const guest = await newPage();
    await guest.goto(venueLinks.menu);
    await (await cardInput(guest, 'Coca Cola')).fill('2');
    await guest.click('[data-note-add]');
    const note = 'sans glaçons <b>vite</b>';
    await guest.fill('[data-note-product] >> nth=0', note);
    await Promise.all([guest.waitForURL(/\/order\/checkout/), guest.click('#checkout-button')]);
    assert(compact(await guest.textContent('.items')).includes(note), 'the review shows the note');
    await guest.fill('#customer_payment_reference', 'VENUE-BAR');
    await Promise.all([guest.waitForNavigation(), guest.click('.review-form button[type="submit"]')]);
    const attempt = execFileSync('sqlite3', sqliteArgs(
      "SELECT attempt_token FROM payment_attempts WHERE customer_payment_reference = 'VENUE-BAR';")).toString().trim();
    await guest.goto(`${venueOrigin}/order/track?attempt=${attempt}`);
    await venueCashierDecides('VENUE-BAR', 'confirm');
    const paidAt = Date.now();
    const orderId = execFileSync('sqlite3', sqliteArgs(
      "SELECT confirmed_order_id FROM payment_attempts WHERE customer_payment_reference = 'VENUE-BAR';")).toString().trim();
    const ticket = bar.locator(`.ticket[data-order-id="${orderId}"]`);
    await ticket.waitFor({ timeout: 5000 });
    const shownAfter = Date.now() - paidAt;
    assert(shownAfter <= 2000, `the bar shows the ticket ${shownAfter} ms after the payment`);
    await kitchen.waitForTimeout(1500);
    assertEqual(await kitchen.locator(`.ticket[data-order-id="${orderId}"]`).count(), 0, 'not on the kitchen screen');
    assertEqual(compact(await ticket.locator('.note').textContent()), note, 'the note, bold under its line');
    assertEqual(await ticket.locator('.line').count(), 2, 'the noted drink is a line of its own');
    await bar.waitForFunction((before) => Number(document.getElementById('station').dataset.rings) > before, rings);
    assertEqual(await bar.getAttribute('#station', 'data-alarm'), 'on', 'rings until touched');
    await bar.mouse.click(5, 5);
    assertEqual(await bar.getAttribute('#station', 'data-alarm'), 'off', 'a touch stops the ringing');
    await screenshot(bar, 'station-bar', [390, 1280]);
    if (screenshotDir) {
      await bar.setViewportSize({ width: 1280, height: 800 });
      await bar.screenshot({ path: join(screenshotDir, 'station-1280x800.png') });
      await bar.setViewportSize({ width: 390, height: 844 });
      await bar.screenshot({ path: join(screenshotDir, 'station-390x844.png') });
      await bar.setViewportSize({ width: 1280, height: 800 });
    }

    const progress = async () =>
      JSON.parse(await (await guest.request.get(`${origin}/order/progress?attempt=${attempt}`)).text()).service;
    const waiterSees = async (text) => {
      const service = await newPage(1280);
      await service.goto(venueLinks.service);
      const card = service.locator('.grid > .panel:first-child .order-card', { hasText: text });
      const found = { count: await card.count(), text: (await card.count()) ? compact(await card.first().textContent()) : '' };
      await closePage(service);
      return found;
    };
    assertEqual(await progress(), 'pending', 'the guest sees the order paid');

    // "Commencer" on the ticket, "Prête" on the ticket: the guest's page and the waiters follow.
    await ticket.locator('.ticket-actions button.act-start').click();
    await bar.waitForSelector(`.ticket[data-order-id="${orderId}"] .line.state-preparing`);
    assertEqual(await progress(), 'preparing', 'the guest sees it in preparation');
    await waitForTrackTitle(guest, 'En préparation');
    await ticket.locator('.ticket-actions button.act-ready').click();
    await bar.waitForSelector(`.ticket[data-order-id="${orderId}"]`, { state: 'detached' });
    assertEqual(await progress(), 'ready', 'the guest sees it ready');
    await waitForTrackTitle(guest, 'Commande prête');
    let state = await trackState(guest);
    assertEqual(JSON.stringify(state.steps), steps('done', 'done', 'done', 'current', 'todo'), 'steps once ready');
    await screenshot(guest, 'track-ready', [390]);
    const orderNumber = execFileSync('sqlite3', sqliteArgs(`SELECT order_number FROM orders WHERE id = ${orderId};`)).toString().trim();
    let waiter = await waiterSees(orderNumber);
    assertEqual(waiter.count, 1, 'still to serve');
    assert(waiter.text.includes('Tout est prêt') && waiter.text.includes('Prête'), `waiters see it ready: ${waiter.text}`);
    assert(waiter.text.includes(note), 'waiters see the note');

    // "Terminées" keeps it; "Rappeler" brings it back in preparation.
    await bar.click('.views a:has-text("Terminées")');
    const done = bar.locator(`.ticket[data-order-id="${orderId}"]`);
    await done.waitFor();
    await done.locator('.ticket-actions button.act-recall').click();
    await bar.waitForFunction((id) => !document.querySelector(`.ticket[data-order-id="${id}"]`), orderId);
    assertEqual(await progress(), 'preparing', 'recalled: in preparation again');
    await bar.click('.views a:has-text("En cours")');
    await bar.waitForSelector(`.ticket[data-order-id="${orderId}"] .line.state-preparing`);
    waiter = await waiterSees(orderNumber);
    assert(!waiter.text.includes('Tout est prêt'), 'no longer all ready for the waiters');
    await closePage(guest);
    await closePage(kitchen);
    await closePage(bar);
  });

  await check('no script error on any page', async () => {
    assertEqual(pageErrors.length, 0, `page errors: ${pageErrors.join('\n')}`);
  });
} catch (error) {
  results.push({ name: 'set-up', ok: false });
  console.log(`FAIL set-up: ${error && error.stack ? error.stack : error}`);
} finally {
  if (browser) await browser.close().catch(() => {});
  for (const child of started.reverse()) await stopProcess(child);
  rmSync(dataDir, { recursive: true, force: true });
  if (profileDir) rmSync(profileDir, { recursive: true, force: true });
}

const passed = results.filter((r) => r.ok).length;
const failed = results.length - passed;
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
