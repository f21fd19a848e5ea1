// The link script the native windows inject (shell/opener_script.cpp), run in Chromium against a
// stand-in message channel: which clicks it turns into open_url and which it leaves alone.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test, type Page } from '@playwright/test';
import { goTo, openApp } from '../support/app';
import { expect as expectApp, test as appTest } from '../support/instance';

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../../shell/opener_script.cpp'), 'utf8');
const OPENER = /R"JS\(([\s\S]*?)\)JS"/.exec(source)![1];

const PAGE = `<!doctype html><body>
  <a id="blank" href="http://opener.test/help" target="_blank">blank</a>
  <a id="plain" href="http://opener.test/plain">plain</a>
  <a id="away" href="http://elsewhere.test/page">away</a>
  <a id="plainmail" href="mailto:help@korvane.example">plain mail</a>
  <a id="mail" href="mailto:support@korvane.example" target="_blank">mail</a>
  <a id="tel" href="tel:+441234567890" target="_blank">tel</a>
  <a id="script" href="javascript:void(0)" target="_blank">script</a>
  <a id="file" href="file:///etc/passwd" target="_blank">file</a>
  <a id="nohref" target="_blank">no address</a>
  <a id="relative" href="/docs" target="_blank"><span id="inner">relative</span></a>
  <a id="handled" href="http://opener.test/handled" target="_blank">handled</a>
  <div id="host"></div>
  <script>
    document.getElementById('handled').addEventListener('click', (e) => e.preventDefault());
    const shadow = document.getElementById('host').attachShadow({ mode: 'open' });
    shadow.innerHTML = '<a id="shadowed" href="http://opener.test/shadow" target="_blank">shadowed</a>';
  </script>
</body>`;

// The page at http://opener.test/ with the opener and a recording message channel of `kind`.
async function openPage(page: Page, kind: 'webkit' | 'webview2') {
  // Every address is this stand-in origin: nothing leaves the machine, even a click the script
  // rightly leaves to the browser.
  await page.context().route(/^http:\/\/(opener|elsewhere)\.test\//, (route) => {
    const url = new URL(route.request().url());
    return route.fulfill({ contentType: 'text/html', body: url.host === 'opener.test' && url.pathname === '/' ? PAGE : 'elsewhere' });
  });
  await page.addInitScript((channel) => {
    const posted: unknown[] = ((window as any).__posted = []);
    const record = (text: string) => {
      posted.push(JSON.parse(text));
      return Promise.resolve('{"id": -1, "ok": true, "value": null}');
    };
    if (channel === 'webkit') (window as any).webkit = { messageHandlers: { korvane: { postMessage: record } } };
    else (window as any).chrome = { webview: { postMessage: record } };
  }, kind);
  await page.addInitScript(OPENER);
  await page.goto('http://opener.test/');
}

const posted = (page: Page) => page.evaluate(() => (window as any).__posted as unknown[]);
const openUrl = (url: string) => ({ id: -1, cmd: 'open_url', args: { url } });

test("plain links away from the page's origin go to the shell; the page stays", async ({ page }) => {
  await openPage(page, 'webkit');
  await page.click('#away');
  await page.click('#plainmail');
  expect(await posted(page)).toEqual([openUrl('http://elsewhere.test/page'), openUrl('mailto:help@korvane.example')]);
  expect(page.url()).toBe('http://opener.test/');
});

test('new-context links with web, mail and phone addresses go to the shell', async ({ page }) => {
  await openPage(page, 'webkit');
  await page.click('#blank');
  await page.click('#plain', { modifiers: ['Control'] });
  await page.click('#plain', { modifiers: ['Shift'] });
  await page.click('#mail');
  await page.click('#tel');
  await page.click('#inner');
  await page.click('#shadowed');
  expect(await posted(page)).toEqual([
    openUrl('http://opener.test/help'),
    openUrl('http://opener.test/plain'),
    openUrl('http://opener.test/plain'),
    openUrl('mailto:support@korvane.example'),
    openUrl('tel:+441234567890'),
    openUrl('http://opener.test/docs'),
    openUrl('http://opener.test/shadow'),
  ]);
  expect(page.url()).toBe('http://opener.test/');
  expect(page.context().pages()).toHaveLength(1);
});

test('every other click is left alone', async ({ page }) => {
  await openPage(page, 'webkit');
  await page.click('#script');
  await page.click('#file');
  await page.click('#nohref');
  await page.click('#handled');
  await page.click('#blank', { modifiers: ['Alt'] });
  await page.click('#blank', { modifiers: ['Meta'] });
  expect(await posted(page)).toEqual([]);
  await page.click('#plain');
  await expect(page).toHaveURL('http://opener.test/plain');
  await expect(page.locator('body')).toHaveText('elsewhere');
});

test('under WebView2 the script posts a web message', async ({ page }) => {
  await openPage(page, 'webview2');
  await page.click('#blank');
  expect(await posted(page)).toEqual([openUrl('http://opener.test/help')]);
});

// The page's own links: when the desktop cannot take an address (the core never opens one as
// administrator), the page offers it to copy.
appTest('an address the desktop could not open is offered to copy', async ({ page, korvane }, info) => {
  const machine = await korvane();
  const refusal =
    "The address could not be opened: The desktop's shell could not take the address, and it is not opened as administrator (os error 1062)";
  await page.route('**/ipc', async (route) => {
    const body = route.request().postDataJSON();
    if (body?.cmd !== 'open_url') return route.continue();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ id: body.id, ok: false, error: refusal }) });
  });
  await openApp(page, machine);
  await goTo(page, 'Settings');
  await page.getByRole('button', { name: 'Discord' }).click();

  const dialog = page.getByRole('dialog', { name: 'Open in your browser' });
  await expectApp(dialog).toBeVisible();
  const address = dialog.getByRole('textbox', { name: 'Address' });
  await expectApp(address).toHaveValue(`${process.env.KORVANE_SERVICE}/discord`);
  await expectApp(address).toBeFocused();
  await expectApp(dialog).toContainText(refusal);
  await page.screenshot({ path: info.outputPath('copy-link.png') });
  await dialog.getByRole('button', { name: 'Close' }).click();
  await expectApp(dialog).toBeHidden();
});
