import { Activity } from 'lucide-preact';
import { loadPath, loadText, type LoadSample } from './live-load';
import { useLiveLoad } from './use-live-load';

const WIDTH = 240;
const HEIGHT = 64;

const SERIES: { key: 'cpu' | 'gpu' | 'memory'; label: string }[] = [
  { key: 'cpu', label: 'CPU' },
  { key: 'gpu', label: 'GPU' },
  { key: 'memory', label: 'Memory' },
];

const figure = (value: number | null) => (value === null ? '—' : `${Math.round(value)}%`);

/** CPU, GPU and memory load over the last minute, drawn as it comes in. */
export function LiveLoadCard() {
  const history = useLiveLoad();
  const current: LoadSample | undefined = history.at(-1);
  return (
    <section class="dash-card dash-live" aria-labelledby="dash-live-title" data-testid="live-load">
      <h2 class="dash-live-title" id="dash-live-title">
        <Activity size={16} aria-hidden="true" />
        Live load
        <span class="dash-live-window">last minute</span>
      </h2>
      <div class="dash-live-body">
        <svg
          class="dash-live-chart"
          viewBox={`0 0 ${WIDTH} ${HEIGHT}`}
          preserveAspectRatio="none"
          role="img"
          aria-label={`CPU, GPU and memory load over the last minute. ${loadText(current)}`}
          data-testid="live-chart"
        >
          {[25, 50, 75].map((level) => (
            <line key={level} class="dash-live-grid" x1="0" x2={WIDTH} y1={HEIGHT - (level / 100) * HEIGHT} y2={HEIGHT - (level / 100) * HEIGHT} />
          ))}
          {SERIES.map(({ key }) => (
            <path
              key={key}
              class={`dash-live-line dash-live-${key}`}
              d={loadPath(history.map((sample) => sample[key]), WIDTH, HEIGHT)}
              data-series={key}
            />
          ))}
        </svg>
        <ul class="dash-live-legend" aria-hidden="true">
          {SERIES.map(({ key, label }) => (
            <li key={key}>
              <span class={`dash-live-swatch dash-live-${key}`} />
              {label}
              <strong data-testid={`live-${key}`}>{figure(current?.[key] ?? null)}</strong>
            </li>
          ))}
        </ul>
      </div>
    </section>
  );
}
