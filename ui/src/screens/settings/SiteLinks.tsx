import { ExternalLink, MessageCircle } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { errorText, openUrl } from '../../bridge';
import { CopyLinkDialog } from '../../app/dialogs/CopyLinkDialog';
import { sitePage } from './use-website';

/**
 * Opens the vendor's pages in the default browser; nothing to press until the address is known.
 * When the desktop cannot take the address, it is offered to copy instead.
 */
export function SiteLinks({ site }: { site: string }) {
  const [unopened, setUnopened] = useState<{ url: string; reason: string } | null>(null);
  const open = async (url: string) => {
    if (!site) return;
    await openUrl(url).catch((error: unknown) => setUnopened({ url, reason: errorText(error) }));
  };
  return (
    <div class="settings-links">
      <button type="button" class="button settings-button" disabled={!site} onClick={() => void open(site)}>
        <ExternalLink size={15} aria-hidden="true" />
        Open website
      </button>
      <button
        type="button"
        class="button settings-button"
        disabled={!site}
        onClick={() => void open(sitePage(site, 'discord'))}
      >
        <MessageCircle size={15} aria-hidden="true" />
        Discord
      </button>
      {unopened && <CopyLinkDialog url={unopened.url} reason={unopened.reason} onClose={() => setUnopened(null)} />}
    </div>
  );
}
