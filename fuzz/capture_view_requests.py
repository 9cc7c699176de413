#!/usr/bin/env python3
"""Records the HTTP requests real clients send to tavri-run --view: a
recording proxy on 127.0.0.1 forwards every connection to the viewer and
keeps the bytes each client sent.  Headless Chromium loads the page (the
page, its scripts, the packages, the scene and the stream) and presses its
buttons (fuzz/capture_view_page.mjs); curl sends the controls as well.  The requests are written to OUT_DIR,
one file per connection, with the viewer's port written PORT and the run's
token TOKEN (fuzz/make_parser_seeds.py puts in its own).

Usage: fuzz/capture_view_requests.py BUILD_DIR OUT_DIR"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time


def pump(src, dst, keep, rename=None):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if rename is not None:
                data = data.replace(*rename)
            if keep is not None:
                keep.append(data)
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def proxy(listener, target_port, connections):
    """Forwards each connection, its Host and Origin naming the viewer's
    port (which the viewer checks) instead of the proxy's."""
    rename = (b"127.0.0.1:%d" % listener.getsockname()[1], b"127.0.0.1:%d" % target_port)
    while True:
        try:
            client, _ = listener.accept()
        except OSError:
            return
        server = socket.create_connection(("127.0.0.1", target_port))
        sent = []
        connections.append(sent)
        threading.Thread(target=pump, args=(client, server, sent, rename), daemon=True).start()
        threading.Thread(target=pump, args=(server, client, None), daemon=True).start()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runner = os.path.join(sys.argv[1], "tavri-run")
    out_dir = sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.Popen([runner, "--view", "--port", "0", "--duration", "3600", "--out-dir", work],
                               stdout=subprocess.PIPE, text=True)
        url = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", run.stdout.readline())
        port, token = int(url.group(1)), url.group(2)
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen()
        proxy_port = listener.getsockname()[1]
        connections = []
        threading.Thread(target=proxy, args=(listener, port, connections), daemon=True).start()
        base = f"http://127.0.0.1:{proxy_port}"
        subprocess.run(["node", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             "capture_view_page.mjs"), f"{base}/?token={token}"],
                       check=True, timeout=180)
        for path, data in (("/control/pause", None), ("/control/resume", None),
                           ("/control/speed?value=60", None), ("/control/speed", "value=0.5")):
            command = ["curl", "-s", "-o", "/dev/null", "-X", "POST", "-H", f"X-Tavri-Token: {token}",
                       base + path]
            if data:
                command[1:1] = ["--data", data]
            subprocess.run(command, check=True, timeout=10)
        subprocess.run(["curl", "-s", "-o", "/dev/null", base + "/no/such/file"], timeout=10)
        time.sleep(0.5)  # the proxy's last bytes
        run.terminate()
        run.wait()
        for k, sent in enumerate(connections):
            with open(os.path.join(out_dir, f"connection_{k:02d}"), "wb") as f:
                f.write(b"".join(sent).replace(b"127.0.0.1:%d" % port, b"127.0.0.1:PORT")
                        .replace(token.encode(), b"TOKEN"))
    print(f"{len(connections)} connections recorded in {out_dir}")


if __name__ == "__main__":
    main()
