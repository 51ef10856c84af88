#!/usr/bin/env python3
"""Response time of the launcher while other programs open idle connections to it.

Starts build/lodrin headless with a descriptor limit of 1,024 (a common desktop default), opens
IDLE connections that never send a byte (default 10,000, in waves as fast as the machine allows),
and meanwhile times plain GET / requests on fresh connections. Prints the request times.
    python3 bench/launcher_idle_flood.py [build/lodrin] [IDLE]
"""
import os
import re
import resource
import socket
import multiprocessing
import statistics
import subprocess
import sys
import time

lodrin = sys.argv[1] if len(sys.argv) > 1 else "build/lodrin"
idle_target = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000

soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, idle_target + 1024), hard))

env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
server = subprocess.Popen(["bash", "-c", f"ulimit -n 1024; exec {lodrin}"], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
line = server.stdout.readline()
port = int(re.search(r"127\.0\.0\.1:(\d+)", line).group(1))


def timed_get():
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n".encode())
        reply = b""
        while chunk := s.recv(65536):
            reply += chunk
    assert reply.startswith(b"HTTP/1.1 200"), reply[:40]
    return (time.perf_counter() - start) * 1000


def flood(opened, release):
    # A process of its own, so the timed requests never wait for this one's interpreter.
    idle = []
    for _ in range(idle_target):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex(("127.0.0.1", port))
        idle.append(s)
    opened.set()
    release.wait()


if __name__ == "__main__":
    baseline = [timed_get() for _ in range(20)]
    opened, release = multiprocessing.Event(), multiprocessing.Event()
    flooder = multiprocessing.Process(target=flood, args=(opened, release))
    flood_start = time.perf_counter()
    flooder.start()
    during = []
    while not opened.is_set() or len(during) < 50:
        during.append(timed_get())
        time.sleep(0.01)
    flood_seconds = time.perf_counter() - flood_start
    after = [timed_get() for _ in range(20)]
    with open(f"/proc/{server.pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    server_cpu_ms = (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")
    release.set()
    flooder.join()
    server.terminate()


def show(name, xs):
    slow = sum(1 for x in xs if x >= 100)
    print(f"{name:32s} n={len(xs):4d}  median {statistics.median(xs):6.2f} ms  "
          f"max {max(xs):7.2f} ms  ≥ 100 ms: {slow}")


if __name__ == "__main__":
    print(f"idle connections opened: {idle_target} in {flood_seconds:.2f} s; "
          f"launcher CPU time in all: {server_cpu_ms:.0f} ms")
    show("GET / before", baseline)
    show("GET / while opening idle ones", during)
    show("GET / with them all open", after)
