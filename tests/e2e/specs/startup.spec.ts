// The startup screen on a machine with a program in the user's Run key: switching it off and on
// writes its StartupApproved value, which Windows reads at the next sign-in.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { goTo, openApp, snapshot } from '../support/app';
import { expect, test } from '../support/instance';

const RUN = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const APPROVED = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run';
const NAME = 'Tray Helper';
const COMMAND = 'C:\\Program Files\\Tray Helper\\helper.exe --minimised';

test('a user Run entry is switched off and on through its StartupApproved value', async ({ page, korvane }, info) => {
  const machine = await korvane({
    registry: [
      ['add', RUN, '/v', NAME, '/t', 'REG_SZ', '/d', COMMAND, '/f'],
      ['add', RUN, '/v', 'Chat Client', '/t', 'REG_SZ', '/d', 'C:\\Users\\Me\\AppData\\Local\\Chat\\chat.exe', '/f'],
    ],
  });
  await openApp(page, machine);
  await goTo(page, 'Startup');

  const row = page.getByTestId('startup-row').filter({ hasText: NAME });
  const toggle = row.getByRole('switch', { name: NAME });
  await expect(toggle).toHaveAttribute('aria-checked', 'true');
  await snapshot(page, info, 'listed', ['Startup Programs', '2 programs · 0 disabled', NAME, COMMAND], { exact: true });
  expect(() => machine.reg('query', APPROVED, '/v', NAME)).toThrow();

  await toggle.click();
  await expect(toggle).toHaveAttribute('aria-checked', 'false');
  await expect(row.getByText('DISABLED')).toBeVisible();
  await snapshot(page, info, 'switched-off', ['2 programs · 1 disabled', 'DISABLED'], { exact: true });
  expect(machine.reg('query', APPROVED, '/v', NAME)).toMatch(/REG_BINARY\s+030000000000000000000000/);

  await toggle.click();
  await expect(toggle).toHaveAttribute('aria-checked', 'true');
  await expect(page.getByText('2 programs · 0 disabled')).toBeVisible();
  expect(machine.reg('query', APPROVED, '/v', NAME)).toMatch(/REG_BINARY\s+020000000000000000000000/);

  // The screen reads the entries afresh: the state survives leaving and a relaunch.
  await toggle.click();
  await expect(toggle).toHaveAttribute('aria-checked', 'false');
  await machine.relaunch();
  await openApp(page, machine);
  await goTo(page, 'Startup');
  await expect(page.getByRole('switch', { name: NAME })).toHaveAttribute('aria-checked', 'false');
  await expect(page.getByText('2 programs · 1 disabled')).toBeVisible();
});

test('not elevated: a machine-wide entry is locked and the note says why', async ({ page, korvane }, info) => {
  // Only an elevated process may write HKLM: the entry goes in first, then the machine drops to a
  // standard user.
  const machine = await korvane({
    registry: [
      ['add', 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run', '/v', 'Audio Panel', '/t', 'REG_SZ', '/d', 'C:\\Windows\\audio.exe', '/f'],
      ['add', RUN, '/v', NAME, '/t', 'REG_SZ', '/d', COMMAND, '/f'],
    ],
  });
  await machine.stop();
  const facts = join(machine.simRoot, 'machine.json');
  writeFileSync(facts, JSON.stringify({ ...JSON.parse(readFileSync(facts, 'utf8')), elevated: false }));
  await machine.relaunch();
  await openApp(page, machine);
  await goTo(page, 'Startup');

  const locked = page.getByRole('switch', { name: 'Audio Panel' });
  await expect(locked).toBeDisabled();
  await expect(locked).toHaveAttribute('title', 'Requires administrator');
  await expect(page.getByRole('switch', { name: NAME })).toBeEnabled();
  await snapshot(page, info, 'not-elevated', ['SYSTEM', 'USER', 'System entries (yellow) require administrator to toggle.'], { exact: true });
});
