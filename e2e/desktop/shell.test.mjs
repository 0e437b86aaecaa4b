// The real window: title and size, its minimum size, the shell, a reload on a route, the locale
// kept across a restart of the process.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { shellReady, withApp } from '../support/app.mjs';
import { navLabels } from '../support/texts.mjs';

const navTexts = (session) =>
  session.execute(`return [...document.querySelectorAll('.main-nav .nav-item')].map((el) => el.innerText.trim());`);

withApp({ desktop: true }, (app) => {
  describe('the desktop window', () => {
    it('opens with its title and size and shows the shell', async () => {
      const { session } = app;
      assert.equal(await session.title(), 'Tamwick · Tamwick');
      const rect = await session.windowRect();
      assert.equal(rect.width, 1360);
      assert.equal(rect.height, 860);
      assert.deepEqual(await navTexts(session), navLabels['zh-Hans']);
      assert.equal(await session.execute('return window.__TAMWICK_HOST__ === true;'), true);
      assert.equal(await session.execute(`return document.querySelectorAll('.sidebar-update-button').length;`), 1);
    });

    it('cannot be made smaller than 760 by 620, where the sidebar is the icon rail', async () => {
      const { session } = app;
      await session.setWindowRect({ width: 500, height: 400 });
      await session.waitUntil(`window.innerWidth === 760`);
      const rect = await session.windowRect();
      assert.deepEqual([rect.width, rect.height], [760, 620]);
      const sidebar = await session.execute(`return document.querySelector('.sidebar').offsetWidth;`);
      assert.equal(sidebar, 76);
      await session.setWindowRect({ width: 1360, height: 860 });
      await session.waitUntil(`window.innerWidth === 1360`);
    });

    it('comes back to the mall after a reload on #/mall', async () => {
      const { session } = app;
      await session.execute(`location.hash = '#/mall';`);
      await session.waitUntil(`document.querySelector('.nav-item.active')?.getAttribute('href') === '#/mall'`);
      await session.refresh();
      await shellReady(session);
      assert.match(await session.url(), /#\/mall$/);
      await session.waitUntil(`document.querySelector('.nav-item.active')?.getAttribute('href') === '#/mall'`);
    });

    it('keeps the chosen locale across a restart', async () => {
      await app.session.execute(`localStorage.setItem('tamwick.locale', 'ko');`);
      const session = await app.restart();
      assert.deepEqual(await navTexts(session), navLabels.ko);
      assert.equal(await session.execute('return document.documentElement.lang;'), 'ko');
    });
  });
});
