import { Fragment } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { errorText, previewTweaks, type TweakItem, type TweakPreview } from '../../bridge';
import { previewRow } from '../../tweaks/journal';

type Loaded = { state: 'loading' } | { state: 'failed'; error: string } | { state: 'ready'; previews: TweakPreview[] };

/** The review's preview: per tweak, each registry value as it is and as it will be, and its script. */
export function WhatWillChange({ items }: { items: (TweakItem & { name: string })[] }) {
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });
  useEffect(() => {
    let current = true;
    previewTweaks(items.map(({ id, option }) => (option === undefined ? { id } : { id, option }))).then(
      (previews) => current && setLoaded({ state: 'ready', previews }),
      (error) => current && setLoaded({ state: 'failed', error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [items]);

  const names = new Map(items.map(({ id, name }) => [id, name]));
  return (
    <section class="review-changes" aria-labelledby="review-changes-heading">
      <h3 id="review-changes-heading">What will change</h3>
      {loaded.state === 'loading' && <p class="review-changes-note">Reading the current values…</p>}
      {loaded.state === 'failed' && <p class="review-changes-note tone-red">{loaded.error}</p>}
      {loaded.state === 'ready' && (
        <div class="review-changes-list">
          {loaded.previews.map((preview) => (
            <TweakChanges key={preview.id} name={names.get(preview.id) ?? preview.id} preview={preview} />
          ))}
        </div>
      )}
    </section>
  );
}

function TweakChanges({ name, preview }: { name: string; preview: TweakPreview }) {
  const flags = [
    preview.needs_admin && 'Admin',
    preview.needs_reboot && 'Reboot',
    preview.restarts_explorer && 'Restarts Explorer',
    preview.runs_script && 'Runs a script',
  ].filter((flag): flag is string => typeof flag === 'string');
  return (
    <article class="review-change" data-testid="review-change" data-id={preview.id}>
      <header class="review-change-head">
        <strong>{name}</strong>
        {flags.map((flag) => (
          <span key={flag} class="chip chip-neutral">{flag}</span>
        ))}
      </header>
      {preview.values.length > 0 ? (
        <ul class="review-values">
          {preview.values.map((value, index) => {
            const row = previewRow(value);
            return (
              <li key={index} data-testid="review-value" data-unchanged={row.unchanged ? 'true' : 'false'}>
                <code class="review-value-path">{breakable(row.value)}</code>
                <span class="review-value-change">
                  <span class="review-value-current">{row.current}</span>
                  <span class="review-value-arrow">→</span>
                  <span class={`review-value-next ${row.unchanged ? 'tone-grey' : row.next === 'delete' ? 'tone-amber' : 'tone-lime'}`}>
                    {row.next}
                  </span>
                </span>
                {row.problem && <span class="review-value-problem tone-red">{row.problem}</span>}
              </li>
            );
          })}
        </ul>
      ) : (
        <p class="review-changes-note">No registry values.</p>
      )}
      {preview.script.trim() !== '' && (
        <pre class="code-view" role="region" tabIndex={0} aria-label={`Script of ${name}`}>
          <code>{preview.script.replace(/^\n+|\s+$/g, '')}</code>
        </pre>
      )}
    </article>
  );
}

/** A registry path that wraps after its backslashes rather than inside key names. */
function breakable(path: string) {
  return path.split('\\').map((part, index) => (
    <Fragment key={index}>
      {index > 0 && '\\'}
      {index > 0 && <wbr />}
      {part}
    </Fragment>
  ));
}
