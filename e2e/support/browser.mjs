// Debian's Chromium driven by playwright-core: never a downloaded browser.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { devDir } from './paths.mjs';

// Chromium is told to accept the sandbox's certificate (and only it) by its key's hash.
function sandboxSpkiHash() {
  const cert = new crypto.X509Certificate(fs.readFileSync(path.join(devDir, 'sandbox.crt')));
  const spki = cert.publicKey.export({ type: 'spki', format: 'der' });
  return crypto.createHash('sha256').update(spki).digest('base64');
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--ignore-certificate-errors-spki-list=${sandboxSpkiHash()}`,
    ],
  });
}

/** A fresh page at `url` with the given viewport, colour scheme and stored locale. */
export async function openPage(browser, url, { width = 1360, height = 860, colorScheme = 'light', locale } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme });
  if (locale) {
    await context.addInitScript((code) => localStorage.setItem('tamwick.locale', code), locale);
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  return { page, context, errors };
}
