#!/usr/bin/env python3
"""Serves the page's folder on this computer only, with the caching the README's hosting section
asks of a server: index.html revalidated on every visit, the files named by their contents kept
for good, so that a rebuild is what the next visit runs.

  serve_site.py PORT FOLDER
"""
import functools
import http.server
import re
import sys

NAMED_BY_CONTENT = re.compile(r"\.[0-9a-f]{16}\.(js|wasm|css)$")


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".svg": "image/svg+xml"}

    def end_headers(self):
        if NAMED_BY_CONTENT.search(self.path.split("?")[0]):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    port, folder = int(sys.argv[1]), sys.argv[2]
    handler = functools.partial(SiteHandler, directory=folder)
    # Loopback only: the page is a tool for the person at this computer, not a service.
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
