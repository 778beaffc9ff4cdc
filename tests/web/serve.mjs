// Serves the built page on localhost:  node tests/web/serve.mjs PAGE_DIR [PORT]
// Prints the page's address. Only files directly inside PAGE_DIR are served; PORT 0 takes a free port.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Starts the server; resolves to {server, url}.
export function servePage(dir, port = 0) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname).slice(1) || 'index.html';
    // One flat folder: a name with a separator or a climb is never a file of the page.
    if (name.includes('/') || name.includes('\\') || name.startsWith('.') || !(path.extname(name) in kTypes)) {
      res.writeHead(404).end();
      return;
    }
    const file = path.join(root, name);
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': kTypes[path.extname(name)], 'Content-Length': st.size,
                          'Cache-Control': 'no-cache'});
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({server, url: `http://127.0.0.1:${server.address().port}/`});
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node tests/web/serve.mjs PAGE_DIR [PORT]');
    process.exit(2);
  }
  const {url} = await servePage(dir, Number(port ?? 8080));
  console.log(`web: the game is at ${url} (Ctrl-C stops the server)`);
}
