import type { SystemInfo } from '../../bridge/types';

/** What the rules need to know about this machine. */
export interface MachineFacts {
  windows11: boolean;
  nvidia: boolean;
  x3d: boolean;
  battery: boolean;
  /** The Medal game-clip recorder is installed. */
  medal: boolean;
  laptop: boolean;
  lowMemory: boolean;
  /** system information has arrived */
  infoArrived: boolean;
}

const WINDOWS_11_FIRST_BUILD = 22000;
const LOW_MEMORY_BELOW_GB = 16;

/** Windows 11 builds start at 22000; a version that does not start with a number takes nothing away. */
export function isWindows11(kernelVersion: string | undefined): boolean {
  const leading = /^\d+/.exec(kernelVersion ?? '');
  return leading === null || Number(leading[0]) >= WINDOWS_11_FIRST_BUILD;
}

export function machineFacts(systemInfo: SystemInfo | null, isLaptop: boolean): MachineFacts {
  // Until the core answers, requirement-bound tweaks stay on offer rather than flicker out and back.
  if (systemInfo === null) {
    return {
      windows11: true,
      nvidia: true,
      x3d: false,
      battery: false,
      medal: false,
      laptop: isLaptop,
      lowMemory: false,
      infoArrived: false,
    };
  }
  // Fields are read defensively: an older core may leave some out.
  const memoryGb = systemInfo.total_memory_gb ?? 0;
  return {
    windows11: isWindows11(systemInfo.kernel_version),
    nvidia: (systemInfo.gpu_name ?? '').toUpperCase().includes('NVIDIA'),
    x3d: (systemInfo.cpu_brand ?? '').toUpperCase().includes('X3D'),
    battery: systemInfo.battery_present === true,
    medal: systemInfo.medal_installed === true,
    laptop: isLaptop,
    lowMemory: memoryGb > 0 && memoryGb < LOW_MEMORY_BELOW_GB,
    infoArrived: true,
  };
}
