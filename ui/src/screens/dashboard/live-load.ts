import type { LiveStats } from '../../bridge';

/** One second's load, each in percent (0 to 100); null where the core had no figure. */
export interface LoadSample {
  cpu: number | null;
  gpu: number | null;
  memory: number | null;
  /** Memory in use and in all, in GB, for the text; null when unknown. */
  memoryUsedGb: number | null;
  memoryTotalGb: number | null;
}

/** A minute of samples at one a second. */
export const LIVE_WINDOW = 60;

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const percent = (value: unknown): number | null => (finite(value) ? Math.min(100, Math.max(0, value)) : null);

export function loadSample(stats: LiveStats): LoadSample {
  const used = finite(stats.memory_used_gb) && stats.memory_used_gb >= 0 ? stats.memory_used_gb : null;
  const total = finite(stats.memory_total_gb) && stats.memory_total_gb > 0 ? stats.memory_total_gb : null;
  return {
    cpu: percent(stats.cpu_usage),
    gpu: percent(stats.gpu_usage),
    memory: used !== null && total !== null ? percent((used / total) * 100) : null,
    memoryUsedGb: used,
    memoryTotalGb: total,
  };
}

/** The history with the sample added, the oldest dropped beyond a minute's worth. */
export function withSample(history: readonly LoadSample[], sample: LoadSample): LoadSample[] {
  return [...history, sample].slice(-LIVE_WINDOW);
}

/**
 * An SVG path of the values, newest at the right edge, one step per second over a minute's
 * width; a missing value breaks the line.
 */
export function loadPath(values: readonly (number | null)[], width: number, height: number): string {
  const step = width / (LIVE_WINDOW - 1);
  const start = LIVE_WINDOW - values.length;
  let path = '';
  let drawing = false;
  values.forEach((value, index) => {
    if (value === null) {
      drawing = false;
      return;
    }
    const x = round((start + index) * step);
    const y = round(height - (value / 100) * height);
    path += `${path === '' ? '' : ' '}${drawing ? 'L' : 'M'}${x} ${y}`;
    drawing = true;
  });
  return path;
}

const round = (value: number) => Math.round(value * 10) / 10;

const shown = (value: number | null) => (value === null ? 'unknown' : `${Math.round(value)}%`);

/** The current figures in words: the chart's text alternative. */
export function loadText(sample: LoadSample | undefined): string {
  if (!sample) return 'Waiting for the first reading.';
  const memory =
    sample.memory === null || sample.memoryUsedGb === null || sample.memoryTotalGb === null
      ? 'memory unknown'
      : `memory ${shown(sample.memory)} (${sample.memoryUsedGb.toFixed(1)} of ${sample.memoryTotalGb.toFixed(1)} GB)`;
  return `CPU ${shown(sample.cpu)}, GPU ${shown(sample.gpu)}, ${memory}.`;
}
