import { useState } from 'preact/hooks';
import { ScreenHeader } from '../../app/frame/ScreenHeader';
import { AppliedChanges } from './AppliedChanges';
import { AuditLog } from './AuditLog';
import { RestoreDialog } from './RestoreDialog';
import { SystemRestorePanel } from './SystemRestorePanel';
import './recovery.css';

// The search and the dialog live here, so each visit to the screen starts with neither.
export function RecoveryScreen() {
  const [search, setSearch] = useState('');
  const [restoreOpen, setRestoreOpen] = useState(false);
  return (
    <div class="recovery">
      <ScreenHeader title="Recovery" subtitle="Restore points, applied changes, and the audit log." />
      <div class="recovery-columns">
        <AppliedChanges search={search} onSearch={setSearch} />
        <div class="recovery-side">
          <SystemRestorePanel onOpen={() => setRestoreOpen(true)} />
          <AuditLog />
        </div>
      </div>
      {restoreOpen && <RestoreDialog onClose={() => setRestoreOpen(false)} />}
    </div>
  );
}
