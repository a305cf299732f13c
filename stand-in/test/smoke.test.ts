import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startClient, type Client } from './helpers.ts';

let c: Client;
before(async () => {
  c = await startClient();
});
after(() => c.close());

describe('first run', () => {
  test('signs in, lists songs and streams audio', async () => {
    const auth = await c.login();
    const songs = await c.api('GET', '/api/songs', { token: auth.accessToken });
    assert.equal(songs.body.code, 200);
    assert.ok(songs.body.data.total >= 6);
    const res = await c.request('GET', `/api/songs/${songs.body.data.list[0].id}/stream`, { token: auth.accessToken });
    assert.equal(res.status, 200);
    assert.ok((await res.arrayBuffer()).byteLength > 1000);
  });
});
