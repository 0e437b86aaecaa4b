// The host's bridge scripts (host/src/shell/webkit/bridge_*.js) run here in one document as the
// host installs them: the world's script with a fake message channel, the page's script beside
// it. Each install gets a window object of its own (the scripts define fixed properties on it)
// and event names of its own; clicks reach the page script's listener through the real window.
import { afterEach, describe, expect, it } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';
import commandNames from '../../../host/src/shell/command_names.json';
import { HostCommand } from '@/host/HostBridge';

const scriptsDir = path.resolve(__dirname, '../../../host/src/shell/webkit');
const worldSource = fs.readFileSync(path.join(scriptsDir, 'bridge_world.js'), 'utf8');
const pageSource = fs.readFileSync(path.join(scriptsDir, 'bridge_page.js'), 'utf8');
const names = commandNames as Record<string, string>;

/** The script as the build embeds it: every command mark replaced by the command's name. */
function embedded(source: string, call: string, answer: string): string {
  return source
    .replace(/@COMMAND:([A-Za-z]+)@/g, (mark, key: string) => {
      if (!(key in names)) throw new Error(`${mark} names no command`);
      return names[key];
    })
    .replaceAll('@CALL@', call)
    .replaceAll('@ANSWER@', answer)
    .replaceAll('@IPC_URL@', 'ipc://localhost/call');
}

interface Posted {
  origin: string;
  command: string;
  args: Record<string, unknown>;
}

type Answer = (call: Posted) => string | Promise<string>;

interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

const removals: Array<() => void> = [];
let installs = 0;

afterEach(() => {
  for (const remove of removals.splice(0)) remove();
});

/** Installs both scripts; the host answers each posted call with `answer`'s envelope text. */
function install(answer: Answer) {
  installs += 1;
  const posted: Posted[] = [];
  const fakeWindow = new EventTarget() as EventTarget & Record<string, unknown>;
  fakeWindow.top = fakeWindow;
  fakeWindow.addEventListener = (type: string, listener: EventListener, options?: boolean) => {
    window.addEventListener(type, listener, options);
    removals.push(() => window.removeEventListener(type, listener, options));
  };
  fakeWindow.webkit = {
    messageHandlers: {
      tamwick: {
        postMessage([origin, text]: [string, string]) {
          const call = { origin, ...JSON.parse(text) } as Posted;
          posted.push(call);
          return Promise.resolve().then(() => answer(call));
        },
      },
    },
  };
  const call = `test-call-${installs}`;
  const answerEvent = `test-answer-${installs}`;
  const location = { origin: 'app://localhost' };
  new Function('window', 'location', embedded(worldSource, call, answerEvent))(fakeWindow, location);
  new Function('window', embedded(pageSource, call, answerEvent))(fakeWindow);
  return { bridge: fakeWindow.__TAMWICK_BRIDGE__ as Bridge, marker: fakeWindow.__TAMWICK_HOST__, posted };
}

const json = (value: unknown) => JSON.stringify({ json: value });

describe('the bridge scripts', () => {
  it('carry a call to the host with the document origin and settle with its answer', async () => {
    const { bridge, marker, posted } = install(({ command }) => {
      switch (command) {
        case 'load_auth_session':
          return json({ token: 't' });
        case 'bytes':
          return '{"bytes":"AAEC"}';
        case 'tagged':
          return json({ data: { $bytes: 'AwQ=' }, other: { $bytes: 'AA==', more: 1 } });
        default:
          throw new Error(`unknown command ${command}`);
      }
    });
    expect(marker).toBe(true);
    expect(Object.isFrozen(bridge)).toBe(true);

    await expect(bridge.invoke(HostCommand.loadAuthSession)).resolves.toEqual({ token: 't' });
    expect(posted[0]).toEqual({ origin: 'app://localhost', command: 'load_auth_session', args: {} });

    const bytes = await bridge.invoke('bytes', { skip: undefined, n: 1 });
    expect(bytes).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(bytes as ArrayBuffer)]).toEqual([0, 1, 2]);
    expect(posted[1].args).toEqual({ n: 1 });

    // Only an object whose one key is $bytes is bytes.
    const tagged = (await bridge.invoke('tagged')) as { data: ArrayBuffer; other: unknown };
    expect([...new Uint8Array(tagged.data)]).toEqual([3, 4]);
    expect(tagged.other).toEqual({ $bytes: 'AA==', more: 1 });

    await expect(bridge.invoke('unknown')).rejects.toBe('unknown command unknown');
    // What JSON cannot carry fails in the page, before anything is posted.
    await expect(bridge.invoke('load_auth_session', { big: 1n })).rejects.toMatch(/BigInt/);
    expect(posted).toHaveLength(4);
  });

  it('keep the frames that come with a response head and hand them to the reads that follow', async () => {
    const { bridge, posted } = install(({ command, args }) => {
      if (command === HostCommand.httpFetchSend) {
        return json({
          status: 200,
          rid: 9,
          url: 'u',
          headers: [],
          frames: [
            [1, 2, 0],
            [3, 0],
          ],
        });
      }
      if (command === HostCommand.httpFetchReadBody) return json([Number(args.rid), 1]);
      return json(null);
    });
    const head = await bridge.invoke(HostCommand.httpFetchSend, { rid: 4 });
    expect(posted[0].args).toEqual({ rid: 4, firstFrames: true });
    expect(head).toEqual({ status: 200, rid: 9, url: 'u', headers: [] });

    await expect(bridge.invoke(HostCommand.httpFetchReadBody, { rid: 9 })).resolves.toEqual([1, 2, 0]);
    await expect(bridge.invoke(HostCommand.httpFetchReadBody, { rid: 9 })).resolves.toEqual([3, 0]);
    expect(posted).toHaveLength(1);
    // Once they are used up, reads go to the host again.
    await expect(bridge.invoke(HostCommand.httpFetchReadBody, { rid: 9 })).resolves.toEqual([9, 1]);
    expect(posted).toHaveLength(2);

    // A cancelled body's frames are dropped with it.
    await bridge.invoke(HostCommand.httpFetchSend, { rid: 5 });
    await bridge.invoke(HostCommand.httpFetchCancelBody, { rid: 9 });
    await expect(bridge.invoke(HostCommand.httpFetchReadBody, { rid: 9 })).resolves.toEqual([9, 1]);
    expect(posted.map((call) => call.command)).toEqual([
      HostCommand.httpFetchSend,
      HostCommand.httpFetchReadBody,
      HostCommand.httpFetchSend,
      HostCommand.httpFetchCancelBody,
      HostCommand.httpFetchReadBody,
    ]);
  });

  it('hand links that would open a new window to the system, and leave the rest to the page', async () => {
    const { posted } = install(() => json(null));
    // The test document follows no link itself.
    const navigation = (window as unknown as { happyDOM: { settings: { navigation: Record<string, boolean> } } })
      .happyDOM.settings.navigation;
    const saved = { ...navigation };
    navigation.disableMainFrameNavigation = true;
    navigation.disableChildPageNavigation = true;
    removals.push(() => Object.assign(navigation, saved));

    const cases: Array<[string, string, MouseEventInit, boolean, string | null]> = [
      ['a new window', 'https://example.com/a', {}, false, 'https://example.com/a'],
      ['mail', 'mailto:someone@example.com', {}, false, 'mailto:someone@example.com'],
      ['Ctrl held, same window', 'http://example.com/b', { ctrlKey: true }, true, 'http://example.com/b'],
      ['same window', 'https://example.com/c', {}, true, null],
      ['another scheme', 'javascript:void(0)', {}, false, null],
      ['Alt held', 'https://example.com/d', { altKey: true }, false, null],
      ['middle button', 'https://example.com/e', { button: 1 }, false, null],
    ];
    for (const [label, href, init, sameWindow, opened] of cases) {
      const link = document.createElement('a');
      link.href = href;
      if (!sameWindow) link.target = '_blank';
      const inner = document.createElement('span');
      link.append(inner);
      document.body.append(link);
      const before = posted.length;
      inner.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, ...init }));
      await Promise.resolve();
      const sent = posted.slice(before).map((call) => call.args.url);
      expect(sent, label).toEqual(opened === null ? [] : [opened]);
      if (opened !== null) expect(posted.at(-1)?.command).toBe(HostCommand.openUrl);
      link.remove();
    }

    // A click the page handled itself stays the page's.
    const handled = document.createElement('a');
    handled.href = 'https://example.com/handled';
    handled.target = '_blank';
    handled.addEventListener('click', (event) => event.preventDefault());
    document.body.append(handled);
    const before = posted.length;
    handled.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    await Promise.resolve();
    expect(posted.length).toBe(before);
    handled.remove();
  });
});

describe('command names', () => {
  it('come from the host list alone: the bridge scripts mark them, the page reads the list', () => {
    const values = new Set(Object.values(names));
    for (const source of [worldSource, pageSource]) {
      const marks = [...source.matchAll(/@COMMAND:([A-Za-z]+)@/g)].map((match) => match[1]);
      for (const key of marks) expect(names, key).toHaveProperty(key);
      // No command spelled out by hand beside the marks.
      for (const literal of source.matchAll(/'([^'\n]+)'/g)) expect(values.has(literal[1]), literal[1]).toBe(false);
    }
    expect(pageSource).toMatch(/@COMMAND:httpFetchReadBody@/);
    expect({ ...HostCommand }).toEqual(names);
  });
});
