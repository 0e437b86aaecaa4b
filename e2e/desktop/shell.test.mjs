// The real window: title and size, the shell, a reload on a route, the locale kept across a
// restart of the process.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startDesktopEnvironment } from '../support/desktop.mjs';
import { navLabels } from '../support/texts.mjs';

let desktop;

before(async () => {
  desktop = await startDesktopEnvironment();
});

after(async () => {
  await desktop?.stop();
});

const navTexts = (session) =>
  session.execute(`return [...document.querySelectorAll('.main-nav .nav-item')].map((el) => el.innerText.trim());`);

describe('the desktop window', () => {
  it('opens with its title and size and shows the shell', async () => {
    const app = await desktop.launch();
    try {
      const { session } = app;
      assert.equal(await session.title(), 'Tamwick · Tamwick');
      const rect = await session.windowRect();
      assert.equal(rect.width, 1360);
      assert.equal(rect.height, 860);
      await session.waitUntil(`document.querySelectorAll('.main-nav .nav-item').length === 5`);
      assert.deepEqual(await navTexts(session), navLabels['zh-Hans']);
      assert.equal(await session.execute('return window.__TAMWICK_HOST__ === true;'), true);
      assert.equal(await session.execute(`return document.querySelectorAll('.sidebar-update-button').length;`), 1);
    } finally {
      await app.quit();
    }
  });

  it('comes back to the mall after a reload on #/mall', async () => {
    const app = await desktop.launch();
    try {
      const { session } = app;
      await session.waitUntil(`document.querySelectorAll('.main-nav .nav-item').length === 5`);
      await session.execute(`location.hash = '#/mall';`);
      await session.waitUntil(`document.querySelector('.nav-item.active')?.getAttribute('href') === '#/mall'`);
      await session.refresh();
      await session.waitUntil(`document.querySelectorAll('.main-nav .nav-item').length === 5`);
      assert.match(await session.url(), /#\/mall$/);
      await session.waitUntil(`document.querySelector('.nav-item.active')?.getAttribute('href') === '#/mall'`);
    } finally {
      await app.quit();
    }
  });

  it('keeps the chosen locale across a restart', async () => {
    let app = await desktop.launch();
    try {
      await app.session.waitUntil(`document.querySelectorAll('.main-nav .nav-item').length === 5`);
      await app.session.execute(`localStorage.setItem('tamwick.locale', 'ko');`);
    } finally {
      await app.quit();
    }
    app = await desktop.launch();
    try {
      await app.session.waitUntil(`document.querySelectorAll('.main-nav .nav-item').length === 5`);
      assert.deepEqual(await navTexts(app.session), navLabels.ko);
      assert.equal(await app.session.execute('return document.documentElement.lang;'), 'ko');
    } finally {
      await app.quit();
    }
  });
});
