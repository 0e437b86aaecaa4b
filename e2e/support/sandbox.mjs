// The sandbox service for one test file: a fresh data directory, started on the port of the
// service origin the build was configured with, stopped at the end. It serves the update
// packages of the build's updates/.
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { configuredServiceOrigin, devDir, sandboxBinary, sandboxCa, updatesDir } from './paths.mjs';
import { portInUse, startProcess, waitFor } from './processes.mjs';

export const SANDBOX_ORIGIN = configuredServiceOrigin();
const serviceUrl = new URL(SANDBOX_ORIGIN);
export const SANDBOX_PORT = Number(serviceUrl.port || 443);

const ca = () => fs.readFileSync(sandboxCa);

/** One HTTPS exchange with the sandbox, trusting its development CA. */
export function sandboxRequest(method, pathAndQuery, body) {
  const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
  return new Promise((resolve, reject) => {
    const request = https.request(
      `${SANDBOX_ORIGIN}${pathAndQuery}`,
      {
        method,
        ca: ca(),
        // A fresh connection each time: the sandbox closes idle connections after a few seconds,
        // and a kept-alive socket reused just as it closes fails with "socket hang up".
        agent: false,
        headers: payload ? { 'content-type': 'application/json', 'content-length': payload.length } : {},
      },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let json;
          try {
            json = JSON.parse(text);
          } catch {
            json = undefined;
          }
          resolve({ status: response.statusCode, text, json });
        });
      },
    );
    request.on('error', reject);
    if (payload) request.write(payload);
    request.end();
  });
}

export async function startSandbox() {
  if (await portInUse(SANDBOX_PORT)) {
    throw new Error(`port ${SANDBOX_PORT} is taken: stop the sandbox of 'make run' before the tests`);
  }
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tamwick-sandbox-'));
  const proc = startProcess(sandboxBinary, [
    '--port',
    String(SANDBOX_PORT),
    '--data',
    dataDir,
    '--cert',
    path.join(devDir, 'sandbox.crt'),
    '--key',
    path.join(devDir, 'sandbox.key'),
    '--updates',
    updatesDir,
  ]);
  try {
    await waitFor(async () => (await sandboxRequest('GET', '/sandbox/health')).status === 200, {
      what: 'the sandbox to answer',
    });
  } catch (error) {
    await proc.stop();
    throw new Error(`${error.message}\n${proc.output()}`);
  }
  return {
    origin: SANDBOX_ORIGIN,
    control: (method, pathAndQuery, body) => sandboxRequest(method, pathAndQuery, body),
    async stop() {
      await proc.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
