import type { SystemInfo } from '../../bridge';

/** Stands wherever the system information is missing, or a field of it is empty. */
export const SCANNING = 'Scanning';

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;
const figure = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** Long brand strings carry clock speeds and core counts the card has no room for. */
export function cpuValue(info: SystemInfo | null): string {
  const words = text(info?.cpu_brand).split(/\s+/).filter(Boolean);
  return words.length > 0 ? words.slice(0, 4).join(' ') : SCANNING;
}

export function cpuLine(info: SystemInfo | null): string | null {
  return info && positive(info.cpu_cores) ? `${info.cpu_cores} logical cores` : null;
}

export function memoryValue(info: SystemInfo | null): string {
  if (!info || !figure(info.used_memory_gb) || !positive(info.total_memory_gb)) return SCANNING;
  return `${info.used_memory_gb.toFixed(1)} / ${info.total_memory_gb.toFixed(1)} GB`;
}

export function gpuValue(info: SystemInfo | null): string {
  return text(info?.gpu_name) || SCANNING;
}

export function gpuLine(info: SystemInfo | null): string {
  return info?.battery_present === true ? 'Laptop detected' : 'Desktop profile';
}
