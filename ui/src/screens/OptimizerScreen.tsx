// The optimiser opens with its own header bar rather than the common screen header.
export function OptimizerScreen() {
  return (
    <div class="optimizer">
      <header class="optimizer-header">
        <h1 class="optimizer-slogan">Get Korvane. In 60 Seconds.</h1>
      </header>
    </div>
  );
}
