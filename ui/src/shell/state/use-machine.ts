import { useCallback, useState } from 'preact/hooks';
import { getSystemInfo, isLaptop as isLaptopCommand, type SystemInfo } from '../../bridge';

export interface Machine {
  /** Absent until it arrives, and for the life of the page when the request failed. */
  systemInfo: SystemInfo | null;
  systemInfoDone: boolean;
  isLaptop: boolean;
  laptopDone: boolean;
  loadSystemInfo(): Promise<void>;
  checkLaptop(): Promise<void>;
}

export function useMachine(): Machine {
  const [systemInfo, setSystemInfo] = useState<SystemInfo | null>(null);
  const [systemInfoDone, setSystemInfoDone] = useState(false);
  const [isLaptop, setIsLaptop] = useState(false);
  const [laptopDone, setLaptopDone] = useState(false);

  const loadSystemInfo = useCallback(async () => {
    try {
      setSystemInfo(await getSystemInfo());
    } catch {
      // Screens show their "Scanning" fallbacks.
    } finally {
      setSystemInfoDone(true);
    }
  }, []);

  const checkLaptop = useCallback(async () => {
    try {
      setIsLaptop((await isLaptopCommand()) === true);
    } catch {
      // Not known to be a laptop.
    } finally {
      setLaptopDone(true);
    }
  }, []);

  return { systemInfo, systemInfoDone, isLaptop, laptopDone, loadSystemInfo, checkLaptop };
}
