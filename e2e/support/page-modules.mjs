// The UI's own modules as one plain script that a test can run in the real page through
// WebDriver (the page's bundle keeps its modules to itself). Relative imports and re-exports
// between the listed files are dropped, since all of them end up in one scope; list
// dependencies first. An imported JSON file becomes a constant of its text.
import fs from 'node:fs';
import path from 'node:path';
import ts from 'typescript';
import { root } from './paths.mjs';

export function pageScript(...files) {
  return files
    .map((file) => {
      const source = fs.readFileSync(path.join(root, file), 'utf8');
      const { outputText } = ts.transpileModule(source, {
        compilerOptions: { target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext },
      });
      return outputText
        .replace(/^import (\w+) from '(.*\.json)';$/gm, (line, name, json) => {
          const text = fs.readFileSync(path.resolve(path.dirname(path.join(root, file)), json), 'utf8');
          return `const ${name} = ${text.trim()};`;
        })
        .replace(/^(import|export) .* from '\.\/.*';$/gm, '')
        .replace(/^export /gm, '');
    })
    .join('\n');
}

/** hostFetch and the rest of the page's bridge module. */
export const hostBridgeScript = () =>
  pageScript('ui/host/multipartBody.ts', 'ui/host/hostCall.ts', 'ui/host/hostFetch.ts', 'ui/host/HostBridge.ts');
