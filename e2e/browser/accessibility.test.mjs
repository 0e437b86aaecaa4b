// Accessibility in Chromium against the sandbox: axe-core over every screen and dialog of the
// catalogue, in both languages. A serious or critical finding fails the entry. Colour contrast is
// listed, not failed: the colours are the design's own; the findings are reported as the test's
// diagnostics and summed up at the end of each language.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { ordered, showEntry } from '../support/screenCatalogue.mjs';

const require = createRequire(import.meta.url);
const AXE_SCRIPT = require.resolve('axe-core/axe.min.js');
const FAILING_IMPACTS = new Set(['serious', 'critical']);
const CONTRAST_RULE = 'color-contrast';

/** Runs axe over the whole document: the violations with their nodes, contrast data included. */
async function audit(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE_SCRIPT });
  return page.evaluate(async () => {
    const results = await window.axe.run(document, { resultTypes: ['violations'] });
    return results.violations.map((violation) => ({
      id: violation.id,
      impact: violation.impact,
      help: violation.help,
      nodes: violation.nodes.map((node) => ({
        target: node.target.join(' '),
        html: node.html.slice(0, 160),
        summary: node.failureSummary,
        data: node.any.find((check) => check.data)?.data ?? null,
      })),
    }));
  });
}

function describeViolation(violation) {
  const nodes = violation.nodes.map((node) => `    ${node.target}\n      ${node.html}`).join('\n');
  return `${violation.id} (${violation.impact}): ${violation.help}\n${nodes}`;
}

/** One line per contrast finding: where, which colours, the ratio against the one asked for. */
function contrastLine(node) {
  const data = node.data ?? {};
  return `${node.target}: ${data.fgColor} on ${data.bgColor}, ${data.contrastRatio} < ${data.expectedContrastRatio} (${data.fontSize}, ${data.fontWeight})`;
}

withApp({ browser: true, sandbox: true }, (app) => {
  for (const locale of ['zh-Hans', 'ko']) {
    describe(`every screen and dialog in ${locale}`, () => {
      let opened = null;
      let errorsSeen = 0;
      /** Colour pair → the entries and elements it was found on. */
      const contrast = new Map();

      before(async () => {
        opened = await app.open('#/', { locale });
      });

      after(async () => {
        await opened?.context.close();
        const lines = [...contrast].map(
          ([pair, places]) => `  ${pair}: ${places.size} element(s), e.g. ${[...places].slice(0, 3).join('; ')}`,
        );
        console.log(`colour contrast below the AA ratio in ${locale} (not failed):\n${lines.join('\n')}`);
      });

      for (const entry of ordered()) {
        it(`${entry.name} has no serious or critical findings`, async (t) => {
          await showEntry(opened.page, entry, { sandbox: app.sandbox });
          const violations = await audit(opened.page);
          const pageErrors = opened.errors.slice(errorsSeen);
          errorsSeen = opened.errors.length;

          for (const node of violations.find((violation) => violation.id === CONTRAST_RULE)?.nodes ?? []) {
            t.diagnostic(`contrast ${contrastLine(node)}`);
            const pair = `${node.data?.fgColor} on ${node.data?.bgColor} (${node.data?.contrastRatio})`;
            if (!contrast.has(pair)) contrast.set(pair, new Set());
            contrast.get(pair).add(`${entry.name} ${node.target}`);
          }

          const failing = violations.filter(
            (violation) => violation.id !== CONTRAST_RULE && FAILING_IMPACTS.has(violation.impact),
          );
          assert.equal(failing.length, 0, `\n${failing.map(describeViolation).join('\n')}`);
          // The walk is also a run through every screen: none of them may throw on the way.
          assert.deepEqual(pageErrors, []);
        });
      }
    });
  }
});
