import { act, render, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { useGameBoost, type GameBoost } from '../../src/shell/state/use-game-boost';
import { deferred, installMockBridge } from '../support/mock-bridge';

let boost: GameBoost;
function Harness({ games, showToast }: { games: Record<string, unknown>; showToast: () => void }) {
  boost = useGameBoost(showToast, games);
  return null;
}

describe('Game Boost at launch', () => {
  it('stops the monitor, then boosts for a started game and forgets it when it stops', async () => {
    const mock = installMockBridge({
      free_system_ram: () => ({ before_used_gb: 10, after_used_gb: 9.5, freed_gb: 0.5, processes_trimmed: 37 }),
    });
    render(<Harness games={{}} showToast={vi.fn()} />);
    act(() => void boost.start());
    expect(mock.callsOf('stop_game_monitor')).toHaveLength(1);

    act(() => mock.emit('game-started', { name: 'game.exe', pid: 4242 }));
    expect(boost.activeGame).toEqual({ name: 'game.exe', pid: 4242 });
    await waitFor(() => expect(boost.message).toBe('Game Boost active: game.exe: freed 512 MB from 37 processes'));

    act(() => mock.emit('game-stopped', null));
    expect(boost.activeGame).toBeNull();
    expect(boost.message).not.toBe('');
  });

  it('shows a failed trim as an error toast for 4.5 s and empties the message', async () => {
    const showToast = vi.fn();
    installMockBridge({ free_system_ram: () => { throw 'free_ram: script timed out'; } });
    render(<Harness games={{}} showToast={showToast} />);
    await act(() => boost.runBoost('Game Boost'));
    expect(showToast).toHaveBeenCalledWith('Game Boost failed: free_ram: script timed out', 'error', 4500);
    expect(boost.message).toBe('');
    expect(boost.boosting).toBe(false);
  });

  it('stays boosting until the last of two overlapping trims ends, whose message stays', async () => {
    const trims = [deferred(), deferred()];
    const mock = installMockBridge({ free_system_ram: () => trims[mock.callsOf('free_system_ram').length - 1]!.promise });
    render(<Harness games={{}} showToast={vi.fn()} />);
    act(() => void boost.start());
    act(() => void boost.runBoost('Game Boost'));
    act(() => mock.emit('game-started', { name: 'cs2.exe' }));
    await waitFor(() => expect(mock.callsOf('free_system_ram')).toHaveLength(2));

    trims[0]!.resolve({ before_used_gb: 9, after_used_gb: 8, freed_gb: 1, processes_trimmed: 10 });
    await waitFor(() => expect(boost.message).toBe('Game Boost: freed 1024 MB from 10 processes'));
    expect(boost.boosting).toBe(true);
    trims[1]!.resolve({ before_used_gb: 8, after_used_gb: 7.75, freed_gb: 0.25, processes_trimmed: 4 });
    await waitFor(() => expect(boost.boosting).toBe(false));
    expect(boost.message).toBe('Game Boost active: cs2.exe: freed 256 MB from 4 processes');
  });

  it('starts watching when Auto Boost is on and the game list arrives', async () => {
    const mock = installMockBridge({ start_game_monitor: () => null });
    const { rerender } = render(<Harness games={{}} showToast={vi.fn()} />);
    act(() => boost.setAutoBoost(true));
    expect(mock.callsOf('start_game_monitor')).toEqual([]);
    rerender(<Harness games={{ 'game.exe': {}, 'cs2.exe': {} }} showToast={vi.fn()} />);
    await waitFor(() => expect(mock.callsOf('start_game_monitor')).toEqual([{ games: ['game.exe', 'cs2.exe'] }]));
  });
});
