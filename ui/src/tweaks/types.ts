export type TweakStatus = 'idle' | 'applying' | 'applied' | 'undoing' | 'error';

export interface TweakState {
  /** For a tweak that is not applied: whether it is queued. Applied tweaks have true. */
  enabled: boolean;
  status: TweakStatus;
  /** The core's error text as received; only with status "error". */
  error?: string;
}

/** Tweak id to state, in catalogue order with new ids appended. */
export type TweakStates = Record<string, TweakState>;

export type WarningKind = 'battery' | 'reboot' | 'irreversible' | 'moderate' | 'compatibility';

export interface WarningRecord {
  kind: WarningKind;
  text: string;
  label: string;
  icon: string;
  color: string;
  bg: string;
  border: string;
}

export const IDLE: TweakState = { enabled: false, status: 'idle' };
