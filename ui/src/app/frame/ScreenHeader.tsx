export function ScreenHeader({ title, subtitle }: { title: string; subtitle: string }) {
  return (
    <header class="screen-header">
      <h1 class="screen-title">{title}</h1>
      <p class="screen-subtitle">{subtitle}</p>
    </header>
  );
}
