import { describe, expect, it } from 'vitest';
import { machineFacts, type MachineFacts } from '../../../src/tweaks/rules';
import { info } from './fixtures';

describe('machineFacts', () => {
  it('offers everything before the system information arrives, keeping the laptop answer', () => {
    expect(machineFacts(null, true)).toEqual({
      windows11: true,
      nvidia: true,
      x3d: false,
      battery: false,
      medal: false,
      laptop: true,
      lowMemory: false,
      infoArrived: false,
    } satisfies MachineFacts);
  });

  it.each([
    ['22000', true],
    ['21999', false],
    ['19045', false],
    ['26100.2314', true],
    ['Unknown', true],
    ['', true],
  ])('kernel version %j → Windows 11 %s', (kernel_version, windows11) => {
    expect(machineFacts(info({ kernel_version }), false).windows11).toBe(windows11);
  });

  it.each([
    ['NVIDIA GeForce RTX 4070', true],
    ['nvidia geforce gtx 1060', true],
    ['AMD Radeon RX 7800 XT', false],
    ['', false],
    [undefined, false],
  ])('graphics adapter %j → NVIDIA %s', (gpu_name, nvidia) => {
    expect(machineFacts(info({ gpu_name: gpu_name as string }), false).nvidia).toBe(nvidia);
  });

  it.each([
    ['AMD Ryzen 7 7800X3D 8-Core Processor', true],
    ['amd ryzen 7 5800x3d', true],
    ['AMD Ryzen 9 7950X', false],
  ])('processor %j → X3D %s', (cpu_brand, x3d) => {
    expect(machineFacts(info({ cpu_brand }), false).x3d).toBe(x3d);
  });

  it.each([
    [0, false],
    [8, true],
    [15.9, true],
    [16, false],
  ])('%d GB of memory → low memory %s', (total_memory_gb, lowMemory) => {
    expect(machineFacts(info({ total_memory_gb }), false).lowMemory).toBe(lowMemory);
  });

  it('takes battery and Medal from the system information and laptop from the check', () => {
    const facts = machineFacts(info({ battery_present: true, medal_installed: true }), true);
    expect(facts).toMatchObject({ battery: true, medal: true, laptop: true, infoArrived: true });
  });
});
