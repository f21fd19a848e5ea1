// WCAG 2.1 AA on every screen, checked by axe-core in Chromium: no serious or critical finding.
// And the page from the keyboard alone: every screen reached, and a tweak queued, reviewed and
// applied without the pointer, each control on the way showing that it has the focus.
import AxeBuilder from '@axe-core/playwright';
import type { Locator, Page } from '@playwright/test';
import { card, goTo, openApp, useBuiltInCatalogue } from '../support/app';
import { expect, test } from '../support/instance';
import { appliedMarkers, korvaneCommand } from '../support/machine';

const WCAG_21_AA = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

/** The serious and critical WCAG 2.1 AA findings on the page as it is now, one line each. */
async function seriousFindings(page: Page): Promise<string[]> {
  const { violations } = await new AxeBuilder({ page }).withTags(WCAG_21_AA).analyze();
  return violations
    .filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .flatMap(({ id, impact, help, nodes }) =>
      nodes.map((node) => `${id} (${impact}) ${node.target.join(' ')}: ${help}; ${node.failureSummary?.replace(/\s+/g, ' ')}`),
    );
}

// The sidebar's label of each screen and its heading.
const SCREENS: Array<[label: string, heading: string]> = [
  ['Dashboard', 'Dashboard'],
  ['Optimiser', 'Get Korvane. In 60 Seconds.'],
  ['Startup', 'Startup'],
  ['Recovery', 'Recovery'],
  ['Settings', 'Settings'],
];

const heading = (page: Page, name: string) => page.getByRole('heading', { level: 1, name, exact: true });

useBuiltInCatalogue();

const RUN = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const APPROVED = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run';

test('every screen, each optimiser tab and the review pass WCAG 2.1 AA with no serious finding', async ({ page, korvane }) => {
  // Something on every screen: startup programs, one of them switched off, and an applied tweak.
  const machine = await korvane({
    registry: [
      ['add', RUN, '/v', 'Tray Helper', '/t', 'REG_SZ', '/d', 'C:\\Program Files\\Tray Helper\\helper.exe', '/f'],
      ['add', RUN, '/v', 'Chat Client', '/t', 'REG_SZ', '/d', 'C:\\Users\\Me\\AppData\\Local\\Chat\\chat.exe', '/f'],
      ['add', APPROVED, '/v', 'Chat Client', '/t', 'REG_BINARY', '/d', '030000000000000000000000', '/f'],
    ],
  });
  korvaneCommand(machine, 'apply', 'sticky_keys', '--yes');
  await openApp(page, machine);
  await goTo(page, 'Startup');
  await expect(page.getByText('2 programs · 1 disabled')).toBeVisible();
  await goTo(page, 'Recovery');
  await expect(page.getByTestId('applied-row')).toHaveCount(1);
  const findings: Record<string, string[]> = {};
  for (const [label, title] of SCREENS) {
    await goTo(page, label);
    await expect(heading(page, title)).toBeVisible();
    findings[label] = await seriousFindings(page);
  }
  await goTo(page, 'Optimiser');
  for (const tab of ['performance', 'preferences']) {
    await page.getByTestId(`tab-${tab}`).click();
    findings[`Optimiser, ${tab} tab`] = await seriousFindings(page);
  }
  // The review of a tweak from the preferences tab, still open.
  await card(page, 'disable_clipboard_history').getByRole('button', { name: 'Add' }).click();
  await page.getByRole('button', { name: 'Apply 1 Queued' }).click();
  await expect(page.getByRole('dialog', { name: 'Review Before Applying' })).toBeVisible();
  findings['the review'] = await seriousFindings(page);
  expect(findings).toEqual(Object.fromEntries(Object.keys(findings).map((name) => [name, []])));
});

/**
 * What has the focus now, and whether it shows where: an outline or a shadow, or the lime border
 * that a field (the search box) takes around its input.
 */
const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement as HTMLElement | null;
    if (!element || element === document.body) return null;
    const ringed = (node: Element | null) => {
      if (!node) return false;
      const style = getComputedStyle(node);
      return style.outlineStyle !== 'none' || style.boxShadow !== 'none' || style.borderColor.startsWith('rgba(163, 230, 53');
    };
    const label = element.getAttribute('aria-label') ?? element.getAttribute('title') ?? element.textContent ?? '';
    return {
      name: `<${element.tagName.toLowerCase()}> "${label.trim().slice(0, 40)}"`,
      ringed: ringed(element) || (element.tagName === 'INPUT' && ringed(element.parentElement)),
    };
  });

/**
 * Presses Tab until `target` has the focus; fails after `limit` presses. Whatever takes the focus
 * on the way without a visible focus ring is added to `unringed`.
 */
async function tabTo(page: Page, target: Locator, unringed: Set<string>, limit = 300): Promise<void> {
  for (let presses = 0; presses < limit; presses += 1) {
    if (await target.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press('Tab');
    const state = await focused(page);
    if (state && !state.ringed) unringed.add(state.name);
  }
  throw new Error(`${target} took no focus within ${limit} presses of Tab`);
}

test('from the keyboard alone: every screen, then a tweak queued, reviewed and applied, each stop with a focus ring', async ({ page, korvane }, info) => {
  const machine = await korvane();
  await openApp(page, machine);
  const unringed = new Set<string>();
  for (const [label, title] of [...SCREENS.slice(1), SCREENS[0]!]) {
    await tabTo(page, page.locator('nav.sidebar button', { hasText: label }), unringed);
    await page.keyboard.press('Enter');
    await expect(heading(page, title)).toBeVisible();
  }

  // From the dashboard's own controls round to the sidebar, then along the optimiser's cards.
  await tabTo(page, page.locator('nav.sidebar button', { hasText: 'Optimiser' }), unringed);
  await page.keyboard.press('Enter');
  await tabTo(page, card(page, 'sticky_keys').getByRole('button', { name: 'Add' }), unringed);
  await page.keyboard.press('Enter');
  await expect(card(page, 'sticky_keys')).toHaveAttribute('data-queued', 'true');
  await tabTo(page, page.getByRole('button', { name: 'Apply 1 Queued' }), unringed);
  await page.keyboard.press('Enter');
  const review = page.getByRole('dialog', { name: 'Review Before Applying' });
  await expect(review).toBeVisible();
  // The review takes the focus; Escape closes it and gives the focus back to the button that opened it.
  expect(await review.evaluate((dialog) => dialog.contains(document.activeElement))).toBe(true);
  await page.keyboard.press('Escape');
  await expect(review).toHaveCount(0);
  await page.keyboard.press('Enter');
  await expect(review).toBeVisible();
  await tabTo(page, review.getByRole('button', { name: 'Apply Now' }), unringed);
  await page.keyboard.press('Enter');
  await expect(page.getByText('All done!')).toBeVisible();
  await page.screenshot({ path: info.outputPath('keyboard-applied.png') });
  expect(await seriousFindings(page)).toEqual([]);
  await tabTo(page, page.getByRole('button', { name: 'Done' }), unringed);
  await page.keyboard.press('Enter');
  await expect(page.getByText('All done!')).toHaveCount(0);
  expect(appliedMarkers(machine)).toEqual(['sticky_keys']);
  expect([...unringed], 'took the focus without a visible focus ring').toEqual([]);
});
