export type LogTone = 'lime' | 'red' | 'amber' | 'grey';

export function logTone(line: string): LogTone {
  if (line.includes('✓')) return 'lime';
  if (line.includes('✗')) return 'red';
  if (line.includes('⚠')) return 'amber';
  return 'grey';
}

// Written out by hand: the browser's en-GB months say "Sept", and the WMI digits need the same form.
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const WMI_START = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})/;

const twoDigits = (value: number) => String(value).padStart(2, '0');

function britishForm(year: number, month: number, day: number, hour: number, minute: number): string {
  return `${day} ${MONTHS[month - 1]} ${year}, ${twoDigits(hour)}:${twoDigits(minute)}`;
}

/** "5 Mar 2025, 14:07" from a date the browser reads (in local time) or from WMI digits as written. */
export function formatCreationTime(text: string): string {
  const parsed = new Date(text);
  if (text.trim() !== '' && !Number.isNaN(parsed.getTime())) {
    return britishForm(parsed.getFullYear(), parsed.getMonth() + 1, parsed.getDate(), parsed.getHours(), parsed.getMinutes());
  }
  const digits = WMI_START.exec(text);
  if (!digits) return text;
  const [year, month, day, hour, minute] = digits.slice(1).map(Number) as [number, number, number, number, number];
  if (month < 1 || month > 12) return text;
  return britishForm(year, month, day, hour, minute);
}
