import { useEffect, useState } from 'preact/hooks';
import { websiteUrl } from '../../bridge';

/** The vendor's web site as the core is configured; empty until (and unless) it answers. */
export function useWebsite(): string {
  const [site, setSite] = useState('');
  useEffect(() => {
    let live = true;
    websiteUrl().then(
      (address) => live && typeof address === 'string' && setSite(address),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return site;
}

/** A page of the site, whether or not the configured address ends in a slash. */
export const sitePage = (site: string, page: string) => `${site.replace(/\/+$/, '')}/${page}`;
