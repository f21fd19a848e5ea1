// Ends the run with one line "playwright: N passed, N failed". A run that breaks before its
// tests (global setup, a test file that does not load) counts as one failure, never as nothing.
import type { FullResult, Reporter, TestCase, TestError, TestResult } from '@playwright/test/reporter';

export default class SummaryReporter implements Reporter {
  private passed = 0;
  private failed = 0;
  private errors = 0;

  onTestEnd(test: TestCase, result: TestResult) {
    // Only the final attempt of a test counts.
    if (result.retry < test.retries && result.status !== 'passed' && result.status !== 'skipped') return;
    if (result.status === 'passed') this.passed += 1;
    else if (result.status !== 'skipped') this.failed += 1;
  }

  onError(_error: TestError) {
    this.errors += 1;
  }

  onEnd(result: FullResult) {
    let failed = this.failed + this.errors;
    if (failed === 0 && result.status !== 'passed') failed = 1;
    process.stdout.write(`playwright: ${this.passed} passed, ${failed} failed\n`);
  }

  printsToStdio() {
    return false;
  }
}
