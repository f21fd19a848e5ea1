// How a tweak's impact and risk are worded and coloured, on cards and in the details dialog.

export type Tone = 'lime' | 'amber' | 'red' | 'orange' | 'grey';

const IMPACT_LABELS: Record<string, { label: string; tone: Tone }> = {
  low: { label: 'Low', tone: 'grey' },
  medium: { label: 'Med', tone: 'amber' },
  high: { label: 'High', tone: 'lime' },
};

/** "High", "Med" or "Low", with its tone; an unknown impact is shown as stored. */
export function impactLabel(impact: string): { label: string; tone: Tone } {
  return IMPACT_LABELS[impact] ?? { label: impact, tone: 'grey' };
}

export function riskTone(risk: string): Tone {
  return risk === 'safe' ? 'lime' : 'amber';
}
