// Tags that say no more than the tab or category the card already sits under.
const GENERIC_TAGS = new Set(['system', 'privacy', 'performance', 'network', 'preferences']);
const ACRONYMS = /\b(fps|gpu|ram|cpu)\b/g;
const MAX_TAGS = 3;

/** Up to three tags worth a chip, written for display: "fps" as "FPS", "latency" as "Latency". */
export function displayTags(tags: readonly string[]): string[] {
  return tags
    .filter((tag) => !GENERIC_TAGS.has(tag))
    .slice(0, MAX_TAGS)
    .map((tag) => {
      const spelled = tag.replace(ACRONYMS, (word) => word.toUpperCase());
      return spelled.charAt(0).toUpperCase() + spelled.slice(1);
    });
}

const USER_COUNT_SHOWN_FROM = 10;

/** "1,234 users applied", or null for counts too small to be worth showing. */
export function userCountText(count: number | undefined): string | null {
  if (count === undefined || count < USER_COUNT_SHOWN_FROM) return null;
  return `${count.toLocaleString()} users applied`;
}
