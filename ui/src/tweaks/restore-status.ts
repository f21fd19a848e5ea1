// Whether Windows really made the restore point: `create_restore_point` can succeed without one
// (System Restore off by policy, a point made too recently), so the batch compares the listing
// from before the creation with the one after it.
import { errorText, getRestorePoints, type RestorePoint } from '../bridge';

/** A listing as read: its points, or why it could not be read. */
export type Listing = { points: RestorePoint[] } | { error: string };

export type RestoreOutcome = { made: true } | { made: false; reason: string | null };

// The core answers an empty listing with one of these rejections rather than an empty array; the
// first says no more than that the list is empty.
const NONE_LISTED = 'No restore points returned.';
const EMPTY_LISTING = [NONE_LISTED, 'PowerShell error: '];

export async function readListing(): Promise<Listing> {
  try {
    return { points: await getRestorePoints() };
  } catch (error) {
    return { error: errorText(error) };
  }
}

/** The sequence numbers of a listing, or null when it failed for a reason other than being empty. */
function numbers(listing: Listing): Set<number> | null {
  if ('points' in listing) return new Set(listing.points.map((point) => point.sequence_number));
  return EMPTY_LISTING.some((start) => listing.error.startsWith(start)) ? new Set() : null;
}

/**
 * Made when the listing after the creation holds a point the one before did not. Otherwise the
 * reason is what the creation printed, or else why the listing after it failed, when either is known.
 */
export function restoreOutcome(before: Listing, after: Listing, output: string): RestoreOutcome {
  const earlier = numbers(before);
  if (earlier !== null && 'points' in after && after.points.some((point) => !earlier.has(point.sequence_number))) {
    return { made: true };
  }
  const printed = output.trim();
  if (printed !== '') return { made: false, reason: printed };
  if ('error' in after && !after.error.startsWith(NONE_LISTED)) return { made: false, reason: after.error };
  if ('error' in before && earlier === null) {
    return { made: false, reason: `The restore points could not be listed before: ${before.error}` };
  }
  return { made: false, reason: null };
}

export const NO_POINT_LINE = 'No restore point was made';
export const NO_POINT_UNKNOWN = 'Windows added no restore point to its list.';

/** The activity-log line for a restore point Windows did not make. */
export function noPointLogLine(reason: string | null): string {
  return `⚠ ${NO_POINT_LINE} — ${reason ?? NO_POINT_UNKNOWN}`;
}
