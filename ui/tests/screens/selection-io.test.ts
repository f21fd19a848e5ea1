import { describe, expect, it } from 'vitest';
import { decodeSelectionFile, SELECTION_FILE_CAP } from '../../src/screens/optimiser/selection-io';

const bytes = (...values: number[]) => new Uint8Array(values).buffer;

describe('a file picked in the browser', () => {
  it('is read as UTF-8 text', async () => {
    await expect(decodeSelectionFile('rig.json', new TextEncoder().encode('{"id": "café"}').buffer)).resolves.toEqual({
      name: 'rig.json',
      text: '{"id": "café"}',
    });
  });

  it.each([
    ['Latin-1 text', bytes(0x7b, 0x22, 0x63, 0x61, 0x66, 0xe9, 0x22, 0x7d), 'rig.json: the file is not UTF-8 text'],
    ['UTF-16 text', bytes(0xff, 0xfe, 0x7b, 0x00, 0x7d, 0x00), 'rig.json: the file is not UTF-8 text'],
    [
      'a file past the cap',
      new ArrayBuffer(SELECTION_FILE_CAP + 1),
      'rig.json: the file is larger than 1024 KB, too large for a selection file',
    ],
  ])('refuses %s, as the window does', async (_, content, reason) => {
    await expect(decodeSelectionFile('rig.json', content)).rejects.toBe(reason);
  });
});
