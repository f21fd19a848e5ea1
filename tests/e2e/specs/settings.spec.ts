// The settings screen: its facts and tiles, the two links to the vendor's site, which the core
// names (the run's site is the test service), and the usage ping's switch.
import type { Page, Request } from '@playwright/test';
import { goTo, ipcRequest, openApp } from '../support/app';
import { expect, test, type Instance } from '../support/instance';

const SITE = `${process.env.KORVANE_SERVICE}/`;
const TELEMETRY_KEY = 'HKLM\\SOFTWARE\\Korvane\\Telemetry';

test('settings shows the facts and opens the website and its Discord page', async ({ page, korvane }, info) => {
  const machine = await korvane();
  // The desktop's browser is not this test's to start: open_url is answered here, once seen.
  await page.route('**/ipc', async (route) => {
    const body = route.request().postDataJSON();
    if (body?.cmd !== 'open_url') return route.continue();
    return route.fulfill({ contentType: 'application/json', body: JSON.stringify({ id: body.id, ok: true, value: null }) });
  });
  await openApp(page, machine);
  await goTo(page, 'Settings');

  for (const text of [
    'Korvane v0.1.79',
    'App updates',
    'Up to date',
    'No update available',
    'Optimisations applied',
    'Created before tweaks',
    'Updates, scans, usage ping',
    'Registry safety',
    'Applied tweaks can be reviewed and reverted in Recovery.',
    'Usage ping',
    SITE,
  ]) {
    await expect(page.getByText(text, { exact: true })).toBeVisible();
  }
  await expect(page.getByTestId('settings-tile').first()).toHaveText(/^Optimisations applied0 \/ \d+$/);
  await page.screenshot({ path: info.outputPath('settings.png') });

  const sent: Request[] = [];
  for (const name of ['Open website', 'Discord']) {
    const request = ipcRequest(page, 'open_url');
    await page.getByRole('button', { name }).click();
    sent.push(await request);
  }
  expect(sent.map((request) => request.postDataJSON().args)).toEqual([{ url: SITE }, { url: `${SITE}discord` }]);
});

/** The pings the test service received from this machine (other journeys' machines ping it too). */
async function pingsFrom(machine: Instance): Promise<Record<string, unknown>[]> {
  const id = /MachineId\s+REG_SZ\s+([0-9a-f]{32})/.exec(machine.reg('query', TELEMETRY_KEY, '/v', 'MachineId'))![1];
  const response = await fetch(`${process.env.KORVANE_SERVICE}/__requests?path=/api/telemetry`);
  const requests = (await response.json()) as { json?: Record<string, unknown> }[];
  return requests.flatMap(({ json }) => (json && json.machine_id === id ? [json] : []));
}

async function openSettings(page: Page, machine: Instance) {
  await openApp(page, machine);
  await goTo(page, 'Settings');
}

test('the ping carries a hash of the computer\'s name; switched off, it is not sent, also after a relaunch', async ({
  page,
  korvane,
}, info) => {
  const machine = await korvane({ machine: { host_name: "Alice's Laptop" } });
  await openSettings(page, machine);
  await expect.poll(async () => (await pingsFrom(machine)).length).toBe(1);
  const [ping] = await pingsFrom(machine);
  expect(ping!.hostname).toMatch(/^[0-9a-f]{64}$/);
  expect(JSON.stringify(ping)).not.toContain('Alice');

  const pingSwitch = page.getByRole('switch', { name: 'Usage ping' });
  await expect(pingSwitch).toHaveAttribute('aria-checked', 'true');
  await expect(page.getByText(/^Once per launch Korvane sends its web service the app version/)).toBeVisible();
  await page.getByText('Usage ping', { exact: true }).scrollIntoViewIfNeeded();
  await page.screenshot({ path: info.outputPath('usage-ping-on.png') });

  await pingSwitch.click();
  await expect(pingSwitch).toHaveAttribute('aria-checked', 'false');
  await expect(page.getByTestId('usage-ping-state')).toHaveText('Off');
  await expect(page.getByTestId('settings-tile').nth(2)).toHaveText('Launch checksUpdates, scans');
  expect(machine.reg('query', TELEMETRY_KEY, '/v', 'Enabled')).toMatch(/Enabled\s+REG_DWORD\s+0x0\b/);
  await page.screenshot({ path: info.outputPath('usage-ping-off.png') });

  await machine.relaunch();
  await openSettings(page, machine);
  await expect(page.getByRole('switch', { name: 'Usage ping' })).toHaveAttribute('aria-checked', 'false');
  // The launch's ping command has answered by the time the overlay lifts; switched on, its
  // request would be here within moments.
  await page.waitForTimeout(2_000);
  expect(await pingsFrom(machine)).toHaveLength(1);
});

test('not elevated: the switch cannot be changed and the page says why', async ({ page, korvane }, info) => {
  const machine = await korvane({ machine: { elevated: false } });
  await openSettings(page, machine);
  const pingSwitch = page.getByRole('switch', { name: 'Usage ping' });
  await expect(pingSwitch).toHaveAttribute('aria-checked', 'true');
  await pingSwitch.click();
  await expect(page.getByText(/^The usage ping setting could not be saved: .*Access is denied/)).toBeVisible();
  await expect(pingSwitch).toHaveAttribute('aria-checked', 'true');
  await page.screenshot({ path: info.outputPath('usage-ping-refused.png') });
  expect(() => machine.reg('query', TELEMETRY_KEY, '/v', 'Enabled')).toThrow();
});
