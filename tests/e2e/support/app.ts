// What most journeys do on the page: open it and wait for the launch overlay to lift, move
// between screens, queue and apply tweaks through the review, and keep pictures of states.
import type { Page, TestInfo } from '@playwright/test';
import { expect, serviceControl, test, type Instance } from './instance';

/** The journeys of a file use the built-in catalogue: the service's refresh answers 503. */
export function useBuiltInCatalogue(): void {
  test.beforeEach(() => serviceControl({ fail: { '/api/tweaks': 503 } }));
  test.afterEach(() => serviceControl({ reset: true }));
}

/** Opens the page at `url` (an instance's, or the shared one's) and waits for the overlay to lift. */
export async function openApp(page: Page, target: Instance | string = process.env.KORVANE_URL!): Promise<void> {
  await page.goto(typeof target === 'string' ? target : target.url);
  await expect(page.getByTestId('launch-overlay')).toHaveAttribute('data-state', 'lifted');
}

export const sidebarItem = (page: Page, screen: string) => page.locator('nav.sidebar button', { hasText: screen });
export const goTo = (page: Page, screen: string) => sidebarItem(page, screen).click();

export const card = (page: Page, id: string) => page.locator(`[data-testid="tweak-card"][data-id="${id}"]`);

/** The next request of the page for bridge command `cmd`. */
export const ipcRequest = (page: Page, cmd: string) =>
  page.waitForRequest((request) => request.url().endsWith('/ipc') && request.postDataJSON()?.cmd === cmd);

/** Checks the texts that make a state recognisable, then keeps a picture of it. */
export async function snapshot(
  page: Page,
  info: TestInfo,
  name: string,
  texts: Array<string | RegExp>,
  { exact = false }: { exact?: boolean } = {},
): Promise<void> {
  for (const text of texts) await expect(page.getByText(text, { exact }).first()).toBeVisible();
  await page.screenshot({ path: info.outputPath(`${name}.png`) });
}

/** Adds the tweaks to the queue from their cards on the open tab. */
export async function queue(page: Page, ids: string[]): Promise<void> {
  for (const id of ids) await card(page, id).getByRole('button', { name: 'Add' }).click();
}

/** Queues the tweaks on the optimiser's Recommended tab and opens the review. */
export async function review(page: Page, ids: string[]): Promise<void> {
  await goTo(page, 'Optimiser');
  await queue(page, ids);
  await page.getByRole('button', { name: `Apply ${ids.length} Queued` }).click();
  await expect(page.getByRole('dialog', { name: 'Review Before Applying' })).toBeVisible();
}

/** Queues, reviews and applies the tweaks, and closes the progress dialog once all are done. */
export async function applyTweaks(page: Page, ids: string[]): Promise<void> {
  await review(page, ids);
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await expect(page.getByText('All done!')).toBeVisible();
  await page.getByRole('button', { name: 'Done' }).click();
}

/** The saved log once its newest line is `last`. */
export async function savedLogEndingWith(machine: Instance, last: string): Promise<string[]> {
  await expect.poll(() => machine.savedLog().at(-1), { timeout: 10_000 }).toBe(last);
  return machine.savedLog();
}
