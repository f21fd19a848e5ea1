import { useId } from 'preact/hooks';
import './gauge.css';

interface ScoreGaugeProps {
  /** Whole percent, 0 to 100. */
  score: number;
  applied: number;
  total: number;
}

// A 240° arc open at the bottom, in a 120 px square with an 8 px stroke.
const CENTRE = 60;
const RADIUS = 52;
const SWEEP_DEGREES = 240;
const START_DEGREES = 90 + (360 - SWEEP_DEGREES) / 2;
const ARC_LENGTH = (2 * Math.PI * RADIUS * SWEEP_DEGREES) / 360;

function pointAt(degrees: number): string {
  const radians = (degrees * Math.PI) / 180;
  return `${(CENTRE + RADIUS * Math.cos(radians)).toFixed(2)} ${(CENTRE + RADIUS * Math.sin(radians)).toFixed(2)}`;
}

const ARC = `M ${pointAt(START_DEGREES)} A ${RADIUS} ${RADIUS} 0 1 1 ${pointAt(START_DEGREES + SWEEP_DEGREES)}`;

export function ScoreGauge({ score, applied, total }: ScoreGaugeProps) {
  const share = Math.min(Math.max(score, 0), 100) / 100;
  const tooltipId = useId();
  return (
    <div
      class="score-gauge"
      data-testid="score-gauge"
      role="meter"
      aria-label="Optimisation Score"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={score}
      aria-valuetext={`${score}%`}
      aria-describedby={tooltipId}
      tabIndex={0}
    >
      <svg viewBox="0 0 120 120" width="120" height="120" aria-hidden="true">
        <path class="score-gauge-track" d={ARC} />
        {/* A zero-length dash would still draw its round caps as a dot. */}
        {share > 0 && (
          <path
            class="score-gauge-fill"
            d={ARC}
            style={{
              strokeDasharray: ARC_LENGTH,
              strokeDashoffset: ARC_LENGTH * (1 - share),
              '--gauge-arc': ARC_LENGTH,
            }}
          />
        )}
      </svg>
      <div class="score-gauge-centre" aria-hidden="true">
        <span class="score-gauge-value">{score}%</span>
        <span class="score-gauge-caption">SCORE</span>
      </div>
      <div class="score-gauge-tooltip" role="tooltip" id={tooltipId}>
        <strong>Optimisation Score</strong>
        <span>{applied} of {total} tweaks applied</span>
        <span class="score-gauge-formula">Score = tweaks applied ÷ total tweaks</span>
      </div>
    </div>
  );
}
