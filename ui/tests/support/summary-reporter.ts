// Ends the run with one line "vitest: N passed, N failed". A test file that
// cannot even load counts as one failure, so a broken import is never silent.
// With KORVANE_VITEST_SUMMARY set, the line goes to that file instead, for
// scripts that print it last.
import { writeFileSync } from 'node:fs';
import type { Reporter, TestModule } from 'vitest/node';

export default class SummaryReporter implements Reporter {
  onTestRunEnd(testModules: ReadonlyArray<TestModule>, unhandledErrors: ReadonlyArray<unknown>) {
    let passed = 0;
    let failed = unhandledErrors.length;
    for (const module of testModules) {
      if (module.errors().length > 0) failed += 1;
      for (const test of module.children.allTests()) {
        const state = test.result().state;
        if (state === 'passed') passed += 1;
        else if (state === 'failed') failed += 1;
      }
    }
    const line = `vitest: ${passed} passed, ${failed} failed`;
    const file = process.env.KORVANE_VITEST_SUMMARY;
    if (file) writeFileSync(file, `${line}\n`);
    else process.stdout.write(`${line}\n`);
  }
}
