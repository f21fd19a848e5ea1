import { ExternalLink, MessageCircle } from 'lucide-preact';
import { errorText, openUrl } from '../../bridge';
import { useApp } from '../../shell/app-context';
import { sitePage } from './use-website';

/** Opens the vendor's pages in the default browser; nothing to press until the address is known. */
export function SiteLinks({ site }: { site: string }) {
  const { showToast } = useApp();
  const open = async (url: string) => {
    if (!site) return;
    await openUrl(url).catch((error: unknown) => showToast(errorText(error), 'error'));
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
    </div>
  );
}
