// The settings screen: its facts and tiles, and the two links to the vendor's site, which the
// core names (the run's site is the test service).
import type { Page, Request } from '@playwright/test';
import { expect, test } from '../support/instance';

const SITE = `${process.env.KORVANE_SERVICE}/`;

const openUrlRequest = (page: Page) =>
  page.waitForRequest((request) => request.url().endsWith('/ipc') && request.postDataJSON()?.cmd === 'open_url');

test('settings shows the facts and opens the website and its Discord page', async ({ page, korvane }, info) => {
  const machine = await korvane();
  // The desktop's browser is not this test's to start: open_url is answered here, once seen.
  await page.route('**/ipc', async (route) => {
    const body = route.request().postDataJSON();
    if (body?.cmd !== 'open_url') return route.continue();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ id: body.id, ok: true, value: null }) });
  });
  await page.goto(machine.url);
  await expect(page.getByTestId('launch-overlay')).toHaveAttribute('data-state', 'lifted');
  await page.locator('nav.sidebar button', { hasText: 'Settings' }).click();

  for (const text of [
    'Korvane v0.1.79',
    'App updates',
    'Up to date',
    'No update available',
    'Optimisations applied',
    'Created before tweaks',
    'Updates, scans, telemetry',
    'Registry safety',
    'Applied tweaks can be reviewed and reverted in Recovery.',
    'Hardware profile and applied tweak IDs only. No personal data.',
    SITE,
  ]) {
    await expect(page.getByText(text, { exact: true })).toBeVisible();
  }
  await expect(page.getByTestId('settings-tile').first()).toHaveText(/^Optimisations applied0 \/ \d+$/);
  await page.screenshot({ path: info.outputPath('settings.png') });

  const sent: Request[] = [];
  for (const name of ['Open website', 'Discord']) {
    const request = openUrlRequest(page);
    await page.getByRole('button', { name }).click();
    sent.push(await request);
  }
  expect(sent.map((request) => request.postDataJSON().args)).toEqual([{ url: SITE }, { url: `${SITE}discord` }]);
});
