// The bolt mark, drawn inline so the page needs no image request.
export function Logo({ size }: { size: number }) {
  return (
    <svg
      class="logo"
      width={size}
      height={size}
      viewBox="0 0 32 32"
      aria-hidden="true"
      focusable="false"
    >
      <rect width="32" height="32" rx="8" fill="#111a06" />
      <path d="M18.5 3 7 18h7.5L12.5 29 25 13h-7.5L18.5 3Z" fill="#a3e635" />
    </svg>
  );
}
