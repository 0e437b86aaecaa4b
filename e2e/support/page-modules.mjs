// The UI's own modules as one plain script that a test can run in the real page through
// WebDriver (the page's bundle keeps its modules to itself). Relative and '@/' imports and
// re-exports between the listed files are dropped, since all of them end up in one scope; list
// dependencies first. An imported JSON file becomes a constant of its text. `replacements`
// rewrite the joined text (what a plain script cannot hold, such as import.meta).
import fs from 'node:fs';
import path from 'node:path';
import ts from 'typescript';
import { root } from './paths.mjs';

export function pageScript(files, replacements = []) {
  const joined = files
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
        .replace(/^(import|export) .* from '(\.|@)\/.*';$/gm, '')
        .replace(/^export /gm, '');
    })
    .join('\n');
  return replacements.reduce((text, [from, to]) => text.split(from).join(to), joined);
}

const hostBridgeFiles = [
  'ui/host/multipartBody.ts',
  'ui/host/hostCall.ts',
  'ui/host/hostFetch.ts',
  'ui/host/HostBridge.ts',
];

/** hostFetch and the rest of the page's bridge module. */
export const hostBridgeScript = () => pageScript(hostBridgeFiles);

/**
 * The app's service client (apiUpload, apiPostJson, setApiToken...) over the bridge module, with
 * `origin` as its service origin. Its held token is a plain record here, not a reactive one.
 */
export const serviceClientScript = (origin) =>
  pageScript(
    [...hostBridgeFiles, 'ui/api/serviceValues.ts', 'ui/api/envelope.ts', 'ui/api/ServiceClient.ts'],
    [
      ['import.meta.env.VITE_SERVICE_ORIGIN', JSON.stringify(origin)],
      ['defineModuleState(', '((initial) => initial())('],
    ],
  );
