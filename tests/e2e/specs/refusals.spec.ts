// What serve mode refuses, sent byte for byte (node:http sends the path and headers as given).
import { request as httpRequest } from 'node:http';
import { expect, test } from '@playwright/test';
import { openApp } from '../support/app';

interface Sent {
  method?: string;
  path: string;
  headers?: Record<string, string>;
  body?: string;
}

function send({ method = 'GET', path, headers = {}, body }: Sent): Promise<number> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      { host: '127.0.0.1', port: Number(process.env.KORVANE_PORT), method, path, headers, setHost: !('Host' in headers) },
      (res) => {
        res.resume();
        resolve(res.statusCode ?? 0);
        // /events streams: the status is all we need.
        res.destroy();
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

const token = () => process.env.KORVANE_TOKEN!;
const ipcBody = JSON.stringify({ id: 1, cmd: 'is_elevated', args: {} });

test('the bridge needs the launch token', async () => {
  expect(await send({ method: 'POST', path: '/ipc', headers: { 'X-Korvane-Token': token() }, body: ipcBody })).toBe(200);
  expect(await send({ method: 'POST', path: '/ipc', body: ipcBody })).toBe(401);
  expect(await send({ method: 'POST', path: '/ipc', headers: { 'X-Korvane-Token': 'f'.repeat(64) }, body: ipcBody })).toBe(401);
  expect(await send({ path: '/events' })).toBe(401);
  expect(await send({ path: `/events?token=${'f'.repeat(64)}` })).toBe(401);
  expect(await send({ path: `/events?token=${token()}` })).toBe(200);
});

test('foreign hosts and origins are forbidden', async () => {
  expect(await send({ path: '/', headers: { Host: 'evil.example' } })).toBe(403);
  expect(await send({ path: '/', headers: { Host: `evil.example:${process.env.KORVANE_PORT}` } })).toBe(403);
  const withToken = { 'X-Korvane-Token': token() };
  expect(await send({ method: 'POST', path: '/ipc', headers: { ...withToken, Origin: 'http://evil.example' }, body: ipcBody })).toBe(403);
  expect(await send({ method: 'POST', path: '/ipc', headers: { ...withToken, Origin: process.env.KORVANE_ORIGIN! }, body: ipcBody })).toBe(200);
});

test('only the embedded files are served', async () => {
  expect(await send({ path: '/' })).toBe(200);
  expect(await send({ path: '/index.html' })).toBe(200);
  for (const path of [
    '/../index.html',
    '/assets/../index.html',
    '/%2e%2e/index.html',
    '/assets/..%2findex.html',
    '/assets%5c..%5cindex.html',
    '/index.html%00',
    '//index.html',
    '/../../../../etc/passwd',
    '/C:/Windows/win.ini',
  ]) {
    expect(await send({ path }), path).toBe(404);
  }
});

test('the page runs no script but its own files', async ({ page }) => {
  await openApp(page);
  const outcome = await page.evaluate(async () => {
    const ran: string[] = ((window as any).__hostileRan = []);
    const load = (element: HTMLScriptElement) =>
      new Promise<string>((resolve) => {
        element.onload = () => resolve('loaded');
        element.onerror = () => resolve('refused');
        setTimeout(() => resolve('no answer'), 3000);
        document.head.append(element);
      });
    const inline = document.createElement('script');
    inline.textContent = "window.__hostileRan.push('inline')";
    document.head.append(inline);
    const data = document.createElement('script');
    data.src = "data:text/javascript,window.__hostileRan.push('data')";
    const fromData = await load(data);
    const blob = document.createElement('script');
    blob.src = URL.createObjectURL(new Blob(["window.__hostileRan.push('blob')"], { type: 'text/javascript' }));
    const fromBlob = await load(blob);
    const attribute = document.createElement('div');
    attribute.setAttribute('onclick', "window.__hostileRan.push('attribute')");
    document.body.append(attribute);
    attribute.click();
    attribute.remove();
    let evaluated = 'blocked';
    try {
      (0, eval)("window.__hostileRan.push('eval')");
      evaluated = 'allowed';
    } catch {}
    let made = 'blocked';
    try {
      new Function("window.__hostileRan.push('function')")();
      made = 'allowed';
    } catch {}
    await new Promise((resolve) => setTimeout(resolve, 200));
    return { ran, data: fromData, blob: fromBlob, eval: evaluated, function: made };
  });
  expect(outcome).toEqual({ ran: [], data: 'refused', blob: 'refused', eval: 'blocked', function: 'blocked' });
});
