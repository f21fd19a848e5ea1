import { Cpu, Gpu, MemoryStick } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import { useStore } from '../../store/use-store';
import { cpuLine, cpuValue, gpuLine, gpuValue, memoryValue } from './system-text';

/** The system information as taken at launch; it is not refreshed. */
export function SystemCards() {
  const info = useStore((state) => state.machine.systemInfo);
  return (
    <div class="dash-cards">
      <SystemCard label="CPU" icon={<Cpu size={16} />} value={cpuValue(info)} line={cpuLine(info)} />
      <SystemCard label="Memory" icon={<MemoryStick size={16} />} value={memoryValue(info)} line="Current system usage" />
      <SystemCard label="GPU" icon={<Gpu size={16} />} value={gpuValue(info)} line={gpuLine(info)} />
    </div>
  );
}

interface SystemCardProps {
  label: string;
  icon: ComponentChildren;
  value: string;
  line: string | null;
}

function SystemCard({ label, icon, value, line }: SystemCardProps) {
  return (
    <section class="dash-card dash-system" aria-label={label} data-testid={`system-${label.toLowerCase()}`}>
      <h2 class="dash-system-label">
        <span class="dash-system-icon" aria-hidden="true">{icon}</span>
        {label}
      </h2>
      <p class="dash-system-value" title={value}>{value}</p>
      {line !== null && <p class="dash-system-line">{line}</p>}
    </section>
  );
}
