import type { ComponentChildren } from 'preact';
import type { RegEntry } from '../../bridge';
import type { CatalogueEntry } from '../../catalogue/types';
import { Dialog } from './Dialog';
import { impactLabel, riskTone, type Tone } from './tweak-labels';

// Undo deletes such a value instead of writing an original back, so there is nothing to show.
const REMOVE_ENTRY = '<RemoveEntry>';

interface DetailsDialogProps {
  /** The catalogue entry as it stands, whatever option is chosen. */
  entry: CatalogueEntry;
  onClose(): void;
}

export function DetailsDialog({ entry, onClose }: DetailsDialogProps) {
  const registry = entry.registry ?? [];
  const hasChanges = registry.length > 0 || Boolean(entry.apply_script) || Boolean(entry.undo_script);
  const impact = impactLabel(entry.impact);
  const risk = entry.risk.charAt(0).toUpperCase() + entry.risk.slice(1);

  return (
    <Dialog label={entry.name} onBackdrop={onClose} panelClass="details">
      <div class="details-head">
        <span class={`risk-dot tone-${riskTone(entry.risk)}`} aria-hidden="true" />
        <h2 class="dialog-title">{entry.name}</h2>
        <button type="button" class="dialog-close" aria-label="Close" onClick={onClose}>✕</button>
      </div>
      <p class="details-description">{entry.description}</p>
      <div class="details-chips">
        <Chip tone={impact.tone}>{impact.label} impact</Chip>
        <Chip tone={riskTone(entry.risk)}>{risk}</Chip>
        {entry.requires_reboot && <Chip tone="amber">Requires Reboot</Chip>}
        {entry.requires_admin && <Chip tone="red">Admin Required</Chip>}
        <Chip tone="neutral">{entry.compatibility}</Chip>
      </div>
      {!hasChanges && <p class="details-none">No detailed change information available.</p>}
      {registry.length > 0 && (
        <Section title="Registry Changes">
          <ul class="details-registry">
            {registry.map((record, index) => (
              <RegistryRecord key={index} record={record} />
            ))}
          </ul>
        </Section>
      )}
      {entry.apply_script && <Script title="Apply Script" text={entry.apply_script} />}
      {entry.undo_script && <Script title="Undo Script" text={entry.undo_script} />}
    </Dialog>
  );
}

function RegistryRecord({ record }: { record: RegEntry }) {
  return (
    <li class="details-record" data-testid="registry-record">
      <code class="details-path">{breakableAtKeys(record.Path)}</code>
      <div class="details-value">
        <code>{record.Name}</code> → <code class="tone-lime">{record.Value}</code>{' '}
        <span class="details-type">{record.Type}</span>
      </div>
      {record.OriginalValue !== REMOVE_ENTRY && (
        <div class="details-original">Original: {record.OriginalValue}</div>
      )}
    </li>
  );
}

/** Lets a long key path wrap after a backslash rather than mid-name. */
function breakableAtKeys(path: string) {
  return path.split('\\').flatMap((part, index) => (index === 0 ? [part] : ['\\', <wbr key={index} />, part]));
}

function Script({ title, text }: { title: string; text: string }) {
  return (
    <Section title={title}>
      <pre class="details-script">{text}</pre>
    </Section>
  );
}

function Section({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="details-section" aria-label={title}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

function Chip({ tone, children }: { tone: Tone | 'neutral'; children: ComponentChildren }) {
  return <span class={`chip chip-${tone}`}>{children}</span>;
}
