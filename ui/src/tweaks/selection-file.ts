// Selection files: the tweaks (and chosen options) that the page and `korvane` exchange.
//   {"format": "korvane-selection", "version": 1,
//    "tweaks": [{"id": "telemetry"}, {"id": "regional_language_preset", "option": "uk"}]}
// The reader is as strict as the command line's: one JSON object, no member name given twice in
// an object, "format" and "version" exact, every id a non-empty text listed once; members it does
// not know are ignored. Refusals name the line they are about.

export const SELECTION_FORMAT = 'korvane-selection';
export const SELECTION_VERSION = 1;

export interface SelectionItem {
  id: string;
  option?: string;
}

export interface SelectionError {
  /** Counted from 1; 0 when no line applies. */
  line: number;
  reason: string;
}

export type SelectionRead = { ok: true; tweaks: SelectionItem[] } | { ok: false; error: SelectionError };

/** The file's text as `korvane export` writes it: two-space indented JSON ending with a new line. */
export function writeSelection(tweaks: readonly SelectionItem[]): string {
  const items = tweaks.map(({ id, option }) => (option === undefined ? { id } : { id, option }));
  return `${JSON.stringify({ format: SELECTION_FORMAT, version: SELECTION_VERSION, tweaks: items }, null, 2)}\n`;
}

/** "NAME:LINE: reason", or "NAME: reason" when no line applies. */
export function describeSelectionError(fileName: string, error: SelectionError): string {
  return `${fileName}${error.line > 0 ? `:${error.line}` : ''}: ${error.reason}`;
}

// ---- A small JSON reader that keeps the line of every value ----

type Value =
  | { kind: 'object'; line: number; members: Map<string, Value> }
  | { kind: 'array'; line: number; items: Value[] }
  | { kind: 'string'; line: number; text: string }
  | { kind: 'number'; line: number; raw: string }
  | { kind: 'literal'; line: number; value: boolean | null };

class Refusal {
  constructor(readonly error: SelectionError) {}
}

const MAX_DEPTH = 64;

class Reader {
  private at = 0;
  private line = 1;

  constructor(private readonly text: string) {
    // A byte order mark that an editor put first is not part of the document.
    if (text.startsWith('\uFEFF')) this.at = 1;
  }

  document(): Value {
    this.space();
    if (this.at >= this.text.length) this.fail('the file is empty');
    const value = this.value(0);
    this.space();
    if (this.at < this.text.length) this.fail(`unexpected ${this.shown()} after the document`);
    return value;
  }

  private fail(reason: string, line = this.line): never {
    throw new Refusal({ line, reason: `syntax error: ${reason}` });
  }

  private shown(): string {
    if (this.at >= this.text.length) return 'end of file';
    return JSON.stringify(this.text[this.at]);
  }

  private space(): void {
    for (; this.at < this.text.length; this.at++) {
      const c = this.text[this.at];
      if (c === '\n') this.line++;
      else if (c !== ' ' && c !== '\t' && c !== '\r') return;
    }
  }

  private value(depth: number): Value {
    if (depth > MAX_DEPTH) this.fail('the document is nested too deeply');
    const line = this.line;
    const c = this.text[this.at];
    if (c === '{') return this.object(line, depth);
    if (c === '[') return this.array(line, depth);
    if (c === '"') return { kind: 'string', line, text: this.string() };
    if (c === '-' || (c !== undefined && c >= '0' && c <= '9')) return { kind: 'number', line, raw: this.number() };
    for (const [word, value] of [
      ['true', true],
      ['false', false],
      ['null', null],
    ] as const) {
      if (this.text.startsWith(word, this.at)) {
        this.at += word.length;
        return { kind: 'literal', line, value };
      }
    }
    this.fail(`unexpected ${this.shown()}; expected a value`);
  }

  private object(line: number, depth: number): Value {
    this.at++;
    const members = new Map<string, Value>();
    this.space();
    if (this.text[this.at] === '}') {
      this.at++;
      return { kind: 'object', line, members };
    }
    for (;;) {
      if (this.text[this.at] !== '"') this.fail(`unexpected ${this.shown()}; expected a member name`);
      const nameLine = this.line;
      const name = this.string();
      if (members.has(name)) {
        throw new Refusal({ line: nameLine, reason: `${JSON.stringify(name)} is given twice in the same object` });
      }
      this.space();
      if (this.text[this.at] !== ':') this.fail(`unexpected ${this.shown()}; expected ':'`);
      this.at++;
      this.space();
      const value = this.value(depth + 1);
      // Inside an object a value is placed by its member name's line, as the command line does.
      members.set(name, { ...value, line: nameLine });
      this.space();
      const next = this.text[this.at];
      this.at++;
      if (next === '}') return { kind: 'object', line, members };
      if (next !== ',') {
        this.at--;
        this.fail(`unexpected ${this.shown()}; expected ',' or '}'`);
      }
      this.space();
    }
  }

  private array(line: number, depth: number): Value {
    this.at++;
    const items: Value[] = [];
    this.space();
    if (this.text[this.at] === ']') {
      this.at++;
      return { kind: 'array', line, items };
    }
    for (;;) {
      items.push(this.value(depth + 1));
      this.space();
      const next = this.text[this.at];
      this.at++;
      if (next === ']') return { kind: 'array', line, items };
      if (next !== ',') {
        this.at--;
        this.fail(`unexpected ${this.shown()}; expected ',' or ']'`);
      }
      this.space();
    }
  }

  private string(): string {
    const start = this.at;
    this.at++;
    for (;;) {
      const c = this.text[this.at];
      if (c === undefined) this.fail('the text is not closed');
      if (c === '"') break;
      if (c < ' ') this.fail('a control character must be escaped in a text');
      if (c === '\\') {
        const escape = this.text[this.at + 1];
        if (escape === 'u') {
          if (!/^[0-9a-fA-F]{4}$/.test(this.text.slice(this.at + 2, this.at + 6))) this.fail('bad \\u escape');
          this.at += 6;
          continue;
        }
        if (escape === undefined || !'"\\/bfnrt'.includes(escape)) this.fail('bad escape in a text');
        this.at += 2;
        continue;
      }
      this.at++;
    }
    this.at++;
    const decoded = JSON.parse(this.text.slice(start, this.at)) as string;
    if (/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(decoded)) {
      this.fail('a text holds half of a surrogate pair');
    }
    return decoded;
  }

  private number(): string {
    const match = /^-?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?/.exec(this.text.slice(this.at));
    if (!match) this.fail('bad number');
    this.at += match[0].length;
    return match[0];
  }
}

// ---- The selection's shape ----

function describe(value: Value): string {
  switch (value.kind) {
    case 'literal':
      return String(value.value);
    case 'string':
      return `the text ${JSON.stringify(value.text)}`;
    case 'array':
      return 'a list';
    case 'object':
      return 'an object';
    case 'number':
      return `the number ${value.raw}`;
  }
}

function refuse(line: number, reason: string): never {
  throw new Refusal({ line, reason });
}

function shape(document: Value): SelectionItem[] {
  if (document.kind !== 'object') refuse(document.line, 'not a selection file: the file must hold one JSON object');
  const member = (object: Value & { kind: 'object' }, name: string) => object.members.get(name);

  const format = member(document, 'format');
  if (!format) refuse(document.line, 'not a selection file: "format" is missing');
  if (format.kind !== 'string' || format.text !== SELECTION_FORMAT) {
    refuse(format.line, `not a selection file: "format" must be "${SELECTION_FORMAT}", not ${describe(format)}`);
  }
  const version = member(document, 'version');
  if (!version) refuse(document.line, '"version" is missing');
  if (version.kind !== 'number' || !/^(0|[1-9]\d*)$/.test(version.raw)) {
    refuse(version.line, `"version" must be a whole number, not ${describe(version)}`);
  }
  if (version.raw !== String(SELECTION_VERSION)) {
    refuse(
      version.line,
      `version ${version.raw} is not supported; this Korvane reads version ${SELECTION_VERSION}`,
    );
  }
  const tweaks = member(document, 'tweaks');
  if (!tweaks) refuse(document.line, '"tweaks" is missing');
  if (tweaks.kind !== 'array') refuse(tweaks.line, `"tweaks" must be a list, not ${describe(tweaks)}`);

  const read: SelectionItem[] = [];
  const firstLine = new Map<string, number>();
  tweaks.items.forEach((item, index) => {
    const where = `tweaks[${index}]`;
    if (item.kind !== 'object') refuse(item.line, `${where} must be an object, not ${describe(item)}`);
    const id = member(item, 'id');
    if (!id) refuse(item.line, `${where}: "id" is missing`);
    if (id.kind !== 'string' || id.text === '') {
      refuse(id.line, `${where}: "id" must be a non-empty text, not ${describe(id)}`);
    }
    const entry: SelectionItem = { id: id.text };
    const option = member(item, 'option');
    if (option) {
      if (option.kind !== 'string' || option.text === '') {
        refuse(option.line, `${where}: "option" must be a non-empty text, not ${describe(option)}`);
      }
      entry.option = option.text;
    }
    const earlier = firstLine.get(entry.id);
    if (earlier !== undefined) {
      refuse(item.line, `${where}: ${JSON.stringify(entry.id)} is listed twice (first on line ${earlier})`);
    }
    firstLine.set(entry.id, item.line);
    read.push(entry);
  });
  return read;
}

/** The file's tweaks in file order, or why the file is refused. Whether an id is known is the caller's business. */
export function readSelection(text: string): SelectionRead {
  try {
    return { ok: true, tweaks: shape(new Reader(text).document()) };
  } catch (thrown) {
    if (thrown instanceof Refusal) return { ok: false, error: thrown.error };
    throw thrown;
  }
}
