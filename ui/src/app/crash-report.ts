// Crash reporting. This build configures no destination, so a capture is
// kept in memory (for the console and tests) and leaves nothing outside the page.

export interface CrashReport {
  error: unknown;
  componentStack: string;
}

const KEPT = 20;
const reports: CrashReport[] = [];

export function captureException(error: unknown, context: { componentStack?: string | undefined }): void {
  reports.push({ error, componentStack: context.componentStack ?? '' });
  if (reports.length > KEPT) reports.shift();
  console.error('[crash]', error, context.componentStack ?? '');
}

export function capturedReports(): readonly CrashReport[] {
  return reports;
}
