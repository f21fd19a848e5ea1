import { useEffect } from 'preact/hooks';
import type { SystemInfo } from '../bridge';
import type { Catalogue } from '../catalogue/types';
import { unqueueIncompatible, unqueueLaptopWarned, unqueueX3dExcluded, type MachineFacts } from './rules';
import type { TweakStates } from './types';

/**
 * Keeps the queue to what this machine can take: once the system information is in, and again
 * when it, the catalogue or the compatibility facts change, queued tweaks that no longer fit are
 * taken out. Applied tweaks are never touched.
 */
export function useAutoUnqueue(
  catalogue: Catalogue,
  systemInfo: SystemInfo | null,
  facts: MachineFacts,
  setStates: (change: (states: TweakStates) => TweakStates) => void,
): void {
  const { windows11, nvidia, x3d, laptop } = facts;
  // The catalogue arrives from the core after the first render, and the saved queue with it:
  // nothing is judged against the empty one, whichever of it and the facts comes first. (An
  // update queued against the empty catalogue could land after the saved queue and take it all.)
  const catalogueIn = Object.keys(catalogue).length > 0;

  useEffect(() => {
    if (!systemInfo || !catalogueIn) return;
    setStates((states) => unqueueIncompatible(states, catalogue, facts));
    // `facts` is rebuilt with the information; the two flags are what compatibility reads.
  }, [systemInfo, catalogue, windows11, nvidia]);

  // Once, when the laptop check has answered and the catalogue is in: a warned tweak the user
  // adds afterwards stays queued.
  useEffect(() => {
    if (laptop && catalogueIn) setStates((states) => unqueueLaptopWarned(states, catalogue));
  }, [laptop, catalogueIn]);

  useEffect(() => {
    if (systemInfo && x3d && catalogueIn) setStates(unqueueX3dExcluded);
  }, [systemInfo, x3d, catalogueIn]);
}
