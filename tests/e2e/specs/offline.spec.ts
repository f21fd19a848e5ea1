// Without the web service every screen still opens and works with what the core knows, and
// nothing waits for ever: once with nothing listening at the service's address, once with a
// service that accepts requests and never answers.
import type { Page, TestInfo } from '@playwright/test';
import { card, goTo, openApp, snapshot } from '../support/app';
import { expect, serviceControl, test, type Instance } from '../support/instance';

test.afterEach(() => serviceControl({ reset: true }));

async function everyScreenWorks(page: Page, machine: Instance, info: TestInfo, prefix: string) {
  await openApp(page, machine);

  await page.getByRole('button', { name: 'Run Boost' }).click();
  await snapshot(page, info, `${prefix}-dashboard`, ['Get Korvane.', /^Game Boost: freed \d+ MB from \d+ processes$/]);

  await goTo(page, 'Optimiser');
  await expect(page.locator('[data-testid="tweak-card"]').first()).toBeVisible();
  await expect(page.getByText(/users applied/)).toHaveCount(0);
  await card(page, 'sticky_keys').getByRole('button', { name: 'Add' }).click();
  await page.getByRole('button', { name: 'Apply 1 Queued' }).click();
  await page.getByRole('button', { name: 'Apply Now' }).click();
  await snapshot(page, info, `${prefix}-applied`, ['All done!', '1 applied']);
  await page.getByRole('button', { name: 'Done' }).click();

  await goTo(page, 'Startup');
  await snapshot(page, info, `${prefix}-startup`, ['Startup Programs', /^(\d+ programs · \d+ disabled|No startup programs found\.)$/]);

  await goTo(page, 'Recovery');
  await snapshot(page, info, `${prefix}-recovery`, ['1 active, 1 individually undoable', 'Disable Sticky Keys', 'Complete']);

  await goTo(page, 'Settings');
  await snapshot(page, info, `${prefix}-settings`, ['Up to date', 'Optimisations applied']);
}

test('nothing listens at the service address', async ({ page, korvane }, info) => {
  const machine = await korvane({ service: 'http://127.0.0.1:9' });
  await everyScreenWorks(page, machine, info, 'refused');
});

test('the service accepts requests and never answers', async ({ page, korvane }, info) => {
  await serviceControl({ delay: { '*': 600_000 } });
  const machine = await korvane();
  await everyScreenWorks(page, machine, info, 'silent');
});
