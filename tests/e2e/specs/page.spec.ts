// The page as a user meets it in serve mode.
import { expect, test } from '@playwright/test';
import { openApp, sidebarItem } from '../support/app';

const SCREENS: Array<[label: string, heading: string]> = [
  ['Optimiser', 'Get Korvane. In 60 Seconds.'],
  ['Startup', 'Startup'],
  ['Recovery', 'Recovery'],
  ['Settings', 'Settings'],
  ['Dashboard', 'Dashboard'],
];

test('the page opens through serve mode and the launch overlay lifts', async ({ page }) => {
  const policyErrors: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error' && /Content.Security.Policy/i.test(message.text())) policyErrors.push(message.text());
  });
  const eventsOpened = page.waitForResponse((response) => response.url().includes('/events?token='));
  await page.goto(process.env.KORVANE_URL!);
  await expect(page.getByTestId('launch-overlay')).toHaveAttribute('data-state', 'lifted');
  expect((await eventsOpened).status()).toBe(200);
  await expect(page.getByTitle('Minimize')).toBeVisible();
  expect(policyErrors).toEqual([]);
});

test('the sidebar switches between the five screens', async ({ page }) => {
  await openApp(page);
  await expect(page.getByRole('heading', { level: 1, name: 'Dashboard' })).toBeVisible();
  for (const [label, heading] of SCREENS) {
    const item = sidebarItem(page, label);
    await item.click();
    await expect(item).toHaveAttribute('aria-current', 'page');
    await expect(page.getByRole('heading', { level: 1, name: heading, exact: true })).toBeVisible();
    await expect(page.locator('nav.sidebar button[aria-current=page]')).toHaveCount(1);
  }
});
