import { useEffect, useState } from 'preact/hooks';
import { isRestorePointRecorded } from '../bridge';

/**
 * Whether Korvane has made a restore point on this PC, as the core records it. Asked each time
 * the panel showing it opens, so a point made since (by a batch here or by `korvane apply`)
 * shows; false until the core answers, and when it cannot.
 */
export function useRestorePointRecorded(): boolean {
  const [recorded, setRecorded] = useState(false);
  useEffect(() => {
    let current = true;
    isRestorePointRecorded().then(
      (answer) => current && setRecorded(answer === true),
      () => {},
    );
    return () => {
      current = false;
    };
  }, []);
  return recorded;
}
