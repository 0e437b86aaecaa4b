// The layout in Chromium against the sandbox: every screen measured on both sides of each
// breakpoint of the window's width (the widths of boxes and the columns of grids as laid out,
// not pixels of drawing), the dialogs' widths and their fit in a short window, and one dark case.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { withApp } from '../support/app.mjs';
import { feedReady } from '../support/community.mjs';
import { mallReady, shownProductId } from '../support/mall.mjs';
import { marketReady } from '../support/market.mjs';
import { modeShown } from '../support/memberTools.mjs';
import { waitFor } from '../support/processes.mjs';
import { signIn } from '../support/screenCatalogue.mjs';
import { themeBackground } from '../support/texts.mjs';

// Both sides of each breakpoint, the window's initial and minimum widths, and 780 px, where the
// market shows its list alone.
const WIDTHS = [1360, 1081, 1080, 961, 960, 801, 800, 780, 760];
const HEIGHT = 860;
// The window's minimum height: the dialogs must fit it and scroll inside.
const SHORT = 620;

// Page-side measures, installed once in the page (the screens change by their hash only).
function installProbe() {
  const element = (selector) => document.querySelector(selector);
  window.layoutProbe = {
    /** Laid out and not folded away (a visually hidden label is 1 px and counts as hidden). */
    shown(selector) {
      const el = element(selector);
      if (!el || getComputedStyle(el).display === 'none') return false;
      const rect = el.getBoundingClientRect();
      return rect.width > 1 && rect.height > 1;
    },
    size(selector) {
      const rect = element(selector).getBoundingClientRect();
      return [Math.round(rect.width), Math.round(rect.height)];
    },
    /** The grid's columns as laid out, in px. */
    columns(selector) {
      return getComputedStyle(element(selector))
        .gridTemplateColumns.split(' ')
        .map((value) => Math.round(parseFloat(value)));
    },
    /** The grid's columns as whole percentages of their sum. */
    shares(selector) {
      const columns = getComputedStyle(element(selector)).gridTemplateColumns.split(' ').map(parseFloat);
      const total = columns.reduce((sum, value) => sum + value, 0);
      return columns.map((value) => Math.round((value / total) * 100));
    },
    /** How far the box's content reaches beyond its width (0 when it does not). */
    overflowX(selector) {
      const el = element(selector);
      return Math.max(0, el.scrollWidth - el.clientWidth);
    },
  };
}

// The shell at a width: the sidebar or the icon rail.
function measureShell() {
  const L = window.layoutProbe;
  const sidebar = document.querySelector('.sidebar').getBoundingClientRect();
  const items = Array.from(document.querySelectorAll('.main-nav .nav-item'), (item) => item.getBoundingClientRect());
  const badges = Array.from(document.querySelectorAll('.main-nav .nav-item .badge'));
  const sidebarCentre = sidebar.left + (sidebar.width - 1) / 2; // the right border is no room for entries
  return {
    sidebar: Math.round(sidebar.width),
    main: L.size('.main-content')[0],
    brandMark: L.shown('.brand-mark'),
    brandTexts: L.shown('.brand-copy'),
    navLabels: Array.from(document.querySelectorAll('.main-nav .nav-label')).some((label) => label.offsetWidth > 1),
    entries: [...new Set(items.map((rect) => `${Math.round(rect.width)}x${Math.round(rect.height)}`))],
    centred: items.every((rect) => Math.abs(rect.left + rect.width / 2 - sidebarCentre) <= 1),
    // The unread badges stay on the rail's entries.
    badges: badges.length === 0 ? 'none' : badges.every((badge) => badge.offsetWidth >= 20) ? 'shown' : 'hidden',
    account: L.shown('.sidebar-footer .account'),
    avatar: L.shown('.sidebar-footer .avatar'),
    publish: L.shown('.publish-button'),
  };
}

function expectedShell(width, { badges = 'shown' } = {}) {
  const rail = width <= 960;
  return {
    sidebar: rail ? 76 : 224,
    main: width - (rail ? 76 : 224),
    brandMark: true,
    brandTexts: !rail,
    navLabels: !rail,
    // The wide entries fill the sidebar less its padding and border.
    entries: [rail ? '48x46' : '195x43'],
    centred: true,
    badges,
    account: !rail,
    avatar: true,
    publish: !rail,
  };
}

const narrow = (width) => width <= 800;

// Each screen: where it is, when it has loaded, what is measured and what is expected at a width.
// Every screen is also checked for content that runs out of its width.
const SCREENS = [
  {
    name: 'market',
    hash: '#/',
    screen: '.market-view',
    ready: marketReady,
    measure: () => ({
      panes: window.layoutProbe.shares('.market-view'),
      detail: window.layoutProbe.shown('.market-detail'),
      list: window.layoutProbe.shown('.market-list'),
    }),
    expect: (width) => ({
      panes: narrow(width) ? [100] : width <= 960 ? [48, 52] : [42, 58],
      detail: !narrow(width),
      list: true,
    }),
  },
  {
    name: 'community',
    hash: '#/community',
    screen: '.community-view',
    ready: feedReady,
    measure: () => ({
      panes: window.layoutProbe.shares('.community-view'),
      detail: window.layoutProbe.shown('.community-detail'),
      feed: window.layoutProbe.shown('.feed-list'),
    }),
    expect: (width) => ({
      panes: narrow(width) ? [100] : width <= 1080 ? [46, 54] : [42, 58],
      detail: !narrow(width),
      feed: true,
    }),
  },
  {
    name: 'mall',
    hash: '#/mall',
    screen: '.mall-view',
    ready: mallReady,
    measure: () => {
      const L = window.layoutProbe;
      const detail = document.querySelector('.mall-detail').getBoundingClientRect();
      const catalog = document.querySelector('.mall-catalog-panel').getBoundingClientRect();
      return {
        panes: L.shares('.mall-catalog-layout'),
        detail: L.shown('.mall-detail'),
        detailAboveCatalog: detail.bottom <= catalog.top + 1,
      };
    },
    expect: (width) => ({
      panes: narrow(width) ? [100] : width <= 1080 ? [55, 45] : [60, 40],
      detail: true,
      detailAboveCatalog: narrow(width),
    }),
  },
  {
    name: 'messages',
    hash: '#/messages',
    screen: '.messages-view',
    ready: `document.querySelectorAll('.message-category').length === 5`,
    measure: () => ({
      categoryColumn: window.layoutProbe.columns('.messages-layout')[0],
      categoryNames: window.layoutProbe.shown('.message-category-copy'),
      categoryIcons: window.layoutProbe.shown('.message-category-icon'),
    }),
    expect: (width) => ({
      categoryColumn: narrow(width) ? 90 : 264,
      categoryNames: !narrow(width),
      categoryIcons: true,
    }),
  },
  {
    name: 'profile',
    hash: '#/profile',
    screen: '.profile-view',
    ready: `!!document.querySelector('.profile-counters:not(.loading)')`,
    measure: () => ({
      counters: window.layoutProbe.columns('.profile-counters').length,
      orderStates: window.layoutProbe.columns('.profile-order-states').length,
      postTiles: window.layoutProbe.columns('.profile-post-tiles').length,
    }),
    expect: (width) => ({
      counters: width <= 1080 ? 2 : 5,
      orderStates: width <= 1080 ? 2 : 4,
      postTiles: narrow(width) ? 1 : 2,
    }),
  },
  {
    name: 'settings',
    hash: '#/profile/settings/preferences',
    screen: '.profile-settings-view',
    ready: settingsReady('preferences'),
    measure: () => {
      const L = window.layoutProbe;
      const nav = document.querySelector('.settings-nav');
      return {
        layout: L.columns('.settings-layout').length,
        nav: L.columns('.settings-layout')[0] === 220 ? 220 : 'full',
        navRow: getComputedStyle(nav).flexDirection,
        // A row of all the sections does not fit a narrow window: it scrolls sideways.
        navScrolls: nav.scrollWidth > nav.clientWidth,
        preferences: L.columns('.settings-preferences').length,
      };
    },
    expect: (width) => ({
      layout: narrow(width) ? 1 : 2,
      nav: narrow(width) ? 'full' : 220,
      navRow: narrow(width) ? 'row' : 'column',
      navScrolls: narrow(width),
      preferences: narrow(width) ? 1 : 2,
    }),
  },
  {
    name: 'documents',
    hash: '#/profile/settings/terms',
    screen: '.profile-settings-view',
    ready: `${settingsReady('terms')} && !!document.querySelector('.settings-documents')`,
    measure: () => ({ documents: window.layoutProbe.columns('.settings-documents').length }),
    expect: (width) => ({ documents: narrow(width) ? 1 : 2 }),
  },
  {
    name: 'addresses',
    hash: '#/profile/settings/addresses',
    screen: '.profile-settings-view',
    ready: `${settingsReady('addresses')} && !!document.querySelector('.address-list, .address-manager .empty-state')`,
    // The form is opened for its field grid.
    prepare: async (page) => {
      if ((await page.locator('.address-form-grid').count()) === 0) await page.locator('.address-add-toggle').click();
      await page.locator('.address-form-grid').waitFor();
    },
    measure: () => ({
      addButton: window.layoutProbe.size('.address-add-toggle'),
      addLabel: window.layoutProbe.shown('.address-add-toggle .toolbar-label'),
      addName: document.querySelector('.address-add-toggle').textContent.trim() !== '',
      formFields: window.layoutProbe.columns('.address-form-grid').length,
    }),
    expect: (width) => ({
      addButton: narrow(width) ? [38, 38] : ['wide', 38],
      addLabel: !narrow(width),
      addName: true,
      formFields: narrow(width) ? 1 : 2,
    }),
  },
  {
    name: 'orders',
    hash: '#/orders',
    screen: '.orders-view',
    ready: `!!document.querySelector('.orders-refresh:not(:disabled)') && !document.querySelector('.orders-loading')`,
    measure: () => ({
      refresh: window.layoutProbe.size('.orders-refresh'),
      refreshLabel: window.layoutProbe.shown('.orders-refresh .toolbar-label'),
    }),
    expect: (width) => ({ refresh: narrow(width) ? [38, 38] : ['wide', 38], refreshLabel: !narrow(width) }),
  },
];

function settingsReady(section) {
  return `!!document.querySelector('.settings-nav-link.active[data-section="${section}"]') && !document.querySelector('.settings-loading')`;
}

/** A toolbar button with its label is wider than its icon alone: 'wide' stands for any such width. */
function widthsToWide(measured, expected) {
  for (const [key, value] of Object.entries(expected)) {
    if (Array.isArray(value) && value[0] === 'wide' && Array.isArray(measured[key]) && measured[key][0] > 60) {
      measured[key] = ['wide', measured[key][1]];
    }
  }
  return measured;
}

async function showScreen(page, { hash, ready, prepare }) {
  await page.evaluate((target) => (location.hash = target), hash);
  await page.waitForFunction(ready, null, { timeout: 15000 });
  if (prepare) await prepare(page);
}

/** The open dialog's box: its size and place in the window, and whether it scrolls inside. */
function measureDialog(selector) {
  const box = document.querySelector(selector);
  const rect = box.getBoundingClientRect();
  return {
    width: Math.round(rect.width),
    height: Math.round(rect.height),
    top: Math.round(rect.top),
    bottom: Math.round(rect.bottom),
    scrolls: box.scrollHeight > box.clientHeight && getComputedStyle(box).overflowY === 'auto',
  };
}

/** What a dialog of at most `maxWidth` px must be in a window of `width` by `height`: as wide as
 *  the window less its margins allows, no taller than the window less 60 px, inside the window. */
function checkDialogFits(measured, { maxWidth, width, height, scrolls }, label) {
  assert.equal(measured.width, Math.min(maxWidth, width - 60), `${label}: width`);
  assert.ok(measured.height <= height - 60, `${label}: ${measured.height} px high in a ${height}-px window`);
  assert.ok(measured.top >= 30 && measured.bottom <= height - 30, `${label}: ${measured.top}..${measured.bottom}`);
  if (scrolls !== undefined) assert.equal(measured.scrolls, scrolls, `${label}: scrolls inside`);
}

const closeDialog = (page, selector) => page.locator(`${selector} .dialog-header .icon-button`).click();

withApp({ browser: true, sandbox: true }, (app) => {
  // One page, signed in once, for the screens and the dialogs: the browser keeps the session in
  // the page's memory.
  describe('signed in', () => {
    let opened;
    before(async () => {
      opened = await app.open('#/profile', { width: 1360, height: HEIGHT, locale: 'zh-Hans' });
      await opened.page.evaluate(installProbe);
      await signIn(opened.page, app.sandbox);
    });
    after(() => opened?.context.close());

    describe('every screen on both sides of each breakpoint', () => {
      for (const width of WIDTHS) {
        it(`at ${width} px`, async () => {
          const { page } = opened;
          await page.setViewportSize({ width, height: HEIGHT });
          const measured = {};
          const expected = {};
          for (const screen of SCREENS) {
            await showScreen(page, screen);
            if (!measured.shell) {
              measured.shell = await page.evaluate(measureShell);
              expected.shell = expectedShell(width);
            }
            expected[screen.name] = { ...screen.expect(width), overflow: 0 };
            measured[screen.name] = widthsToWide(
              {
                ...(await page.evaluate(screen.measure)),
                overflow: await page.evaluate((selector) => window.layoutProbe.overflowX(selector), screen.screen),
              },
              expected[screen.name],
            );
          }
          assert.deepEqual(measured, expected);
          assert.deepEqual(opened.errors, []);
        });
      }
    });

    describe('dialogs in a short window', () => {
      // A dialog left open by a failed case would cover the next one's screen.
      afterEach(async () => {
        const close = opened.page.locator('.modal-backdrop .dialog-header .icon-button');
        if ((await close.count()) === 0) return;
        await close.first().click();
        await opened.page.locator('.modal-backdrop').waitFor({ state: 'detached' });
      });

      it('the publishing dialog: at most 680 px wide, scrolling inside, its fields in one column from 800 px', async () => {
        const { page } = opened;
        await page.setViewportSize({ width: 1360, height: SHORT });
        await page.locator('.publish-button').click();
        await page.locator('.publish-form-dialog .publish-field-grid').waitFor();
        const box = '.publish-form-dialog';
        // The window narrows with the dialog open (the rail offers no publish button to open it).
        for (const width of [1360, 801, 800, 760]) {
          await page.setViewportSize({ width, height: SHORT });
          checkDialogFits(
            await page.evaluate(measureDialog, box),
            { maxWidth: 680, width, height: SHORT, scrolls: true },
            `${width} px`,
          );
          const fields = await page
            .locator(`${box} .publish-field-grid`)
            .evaluate((grid) => getComputedStyle(grid).gridTemplateColumns.split(' ').length);
          assert.equal(fields, narrow(width) ? 1 : 3, `fields at ${width} px`);
        }
        // Its end is reached by scrolling the dialog itself.
        const footerInside = await page.locator(box).evaluate((dialog) => {
          dialog.scrollTo({ top: dialog.scrollHeight, behavior: 'instant' });
          const footer = dialog.querySelector('.publish-footer').getBoundingClientRect();
          return footer.bottom <= dialog.getBoundingClientRect().bottom;
        });
        assert.equal(footerInside, true);
        await closeDialog(page, box);
        await page.locator(box).waitFor({ state: 'detached' });
      });

      // Dialogs of the member: opened from their screens at the window's minimum height, each at
      // most its own width, inside the window; checked wide and at the minimum width.
      const MEMBER_DIALOGS = [
        {
          name: 'member tools (vouchers)',
          box: '.member-tools-dialog',
          maxWidth: 760,
          open: async (page) => {
            await showScreen(page, { hash: '#/profile', ready: `!!document.querySelector('.profile-counters')` });
            await page.locator('.profile-counter[data-counter="vouchers"]').click();
            await page.waitForFunction(modeShown('vouchers'));
          },
        },
        {
          name: 'checkout',
          box: '.checkout-dialog',
          maxWidth: 760,
          open: async (page) => {
            await showScreen(page, { hash: '#/mall', ready: mallReady });
            // The first product in stock.
            for (let index = 0; await page.locator('.mall-buy-button:disabled').count(); index += 1) {
              const card = page.locator('.product-card[data-product-id]').nth(index);
              const id = await card.getAttribute('data-product-id');
              await card.click();
              await page.waitForFunction(`${shownProductId} === ${JSON.stringify(id)}`);
            }
            await page.locator('.mall-buy-button').click();
            await page.waitForFunction(
              `!!document.querySelector('.checkout-dialog') && !document.querySelector('.checkout-loading')`,
            );
          },
        },
        {
          name: 'post editing',
          box: '.my-post-dialog',
          maxWidth: 620,
          open: async (page) => {
            await showScreen(page, { hash: '#/profile/posts', ready: `!!document.querySelector('.my-post-edit')` });
            await page.locator('.my-post-edit').first().click();
            await page.locator('.my-post-dialog .my-post-form').waitFor();
          },
        },
        {
          name: 'account deletion',
          box: '.account-deletion-dialog',
          maxWidth: 570,
          open: async (page) => {
            await showScreen(page, {
              hash: '#/profile/settings/account-deletion',
              ready: settingsReady('account-deletion'),
            });
            await page.locator('.settings-deletion-start').click();
            await page.locator('.account-deletion-dialog').waitFor();
          },
        },
      ];

      for (const dialog of MEMBER_DIALOGS) {
        it(`the ${dialog.name} dialog: at most ${dialog.maxWidth} px wide, inside the window`, async () => {
          const { page } = opened;
          await page.setViewportSize({ width: 1360, height: SHORT });
          await dialog.open(page);
          for (const width of [1360, 760]) {
            await page.setViewportSize({ width, height: SHORT });
            checkDialogFits(
              await page.evaluate(measureDialog, dialog.box),
              { ...dialog, width, height: SHORT },
              `${width} px`,
            );
          }
          if (dialog.box === '.member-tools-dialog') {
            // The voucher tabs: two equal tabs on the member tools' segmented track.
            const tabs = await page.locator('.member-tools-voucher-tabs').evaluate((track) => ({
              member: track.classList.contains('member-tool-tabs'),
              widths: Array.from(track.querySelectorAll('button'), (tab) =>
                Math.round(tab.getBoundingClientRect().width),
              ),
              track: getComputedStyle(track).backgroundColor,
              active: getComputedStyle(track.querySelector('button.active')).backgroundColor,
            }));
            assert.equal(tabs.member, true);
            assert.equal(tabs.widths.length, 2);
            assert.ok(Math.abs(tabs.widths[0] - tabs.widths[1]) <= 1, `tabs ${tabs.widths}`);
            // light --surface-2 track, light --surface active tab
            assert.deepEqual([tabs.track, tabs.active], ['rgb(240, 244, 242)', 'rgb(255, 255, 255)']);
          }
          await page.setViewportSize({ width: 1360, height: SHORT });
          await closeDialog(page, dialog.box);
          await page.locator(dialog.box).waitFor({ state: 'detached' });
        });
      }
    });
  });

  it('folds the dark shell into the icon rail as the light one', async () => {
    const { page, context, errors } = await app.open('#/', { width: 900, height: HEIGHT, colorScheme: 'dark' });
    await page.evaluate(installProbe);
    await page.waitForFunction(marketReady);
    const shell = await page.evaluate(measureShell);
    // Signed out there is no unread count.
    assert.deepEqual(shell, expectedShell(900, { badges: 'none' }));
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.equal(
      await page.locator('.app-frame').evaluate((el) => getComputedStyle(el).backgroundColor),
      themeBackground.dark,
    );
    assert.deepEqual(await page.evaluate(() => window.layoutProbe.shares('.market-view')), [48, 52]);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
