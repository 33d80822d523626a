// Serves a folder over http, gzipped where the browser takes it, with the
// types browsers need for WebAssembly. Also the tests' server.
//
//   node scripts/web/serve.mjs FOLDER [PORT] [HOST]
//
// Prints the addresses it listens on; HOST defaults to every interface so a
// phone on the same network can open the page.

import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

// Bytes sent per path, so a test can tell what a page downloaded.
export function serve(folder, { port = 0, host = '127.0.0.1' } = {}) {
  const root = path.resolve(folder);
  const zipped = new Map();  // path -> { mtime, body }
  const sent = new Map();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        return;
      }
      const headers = {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
      };
      let body = fs.readFileSync(file);
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
        let z = zipped.get(file);
        if (!z || z.mtime !== st.mtimeMs) {
          z = { mtime: st.mtimeMs, body: zlib.gzipSync(body, { level: 9 }) };
          zipped.set(file, z);
        }
        body = z.body;
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      sent.set(rel, (sent.get(rel) || 0) + body.length);
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve({ server, port: server.address().port, sent }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port = '8080', host = '0.0.0.0'] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`serve: no index.html in ${folder || '(no folder given)'}: run ./scripts/web.sh first`);
    process.exit(2);
  }
  serve(folder, { port: Number(port), host }).then(({ port: p }) => {
    console.log(`Tight Spot is served from ${folder}; open on this machine: http://localhost:${p}/`);
    for (const addrs of Object.values(os.networkInterfaces()))
      for (const a of addrs || [])
        if (a.family === 'IPv4' && !a.internal) console.log(`  on a phone on the same network: http://${a.address}:${p}/`);
    console.log('Ctrl-C stops it.');
  }, (e) => {
    console.error(`serve: cannot listen on port ${port}: ${e.message}`);
    process.exit(1);
  });
}
