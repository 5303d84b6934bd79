#!/usr/bin/env python3
"""Load on `zolcfg serve`: several clients asking its API at once over a large configuration.

Usage: bench/zolcfg/serve_load.py [--zolcfg PATH] [--count N] [--clients C] [--requests R]
                                  [--memory-requests M]

Writes N store types and N stores (generated_configuration.py), starts `zolcfg serve --port 0` on
them and lets C clients make R requests each at once, over keep-alive connections: a quarter
writes (a store's parameter, each client its own stores), the rest reads (a store type, a store, a
store type's file filters, and now and then the whole list of store types). Every answer is
checked: its status, and its content against what the client knows (the written value comes back,
a store type and a store have their names and relations, the list holds N store types). At the end
every store a client wrote holds the value it wrote last: no write is lost. Prints the latencies
(p50, p99, the largest) of all requests and of each kind, the requests per second, and the
server's resident memory (VmRSS) before and after; then makes M more requests and prints the
resident memory every M/10 of them, which stays flat when nothing leaks. The server is stopped with
SIGTERM and must exit with 0. Linux only (it reads /proc); only Python's standard library is used.
"""
import argparse
import http.client
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from generated_configuration import write_configuration


def resident_kib(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    sys.exit("the server's resident memory is not known")


class Client:
    """One keep-alive connection with the token's cookie; checks and times every request."""

    def __init__(self, port, token):
        self.port = port
        self.headers = {"Cookie": f"zolcfg-token={token}", "X-Zolcfg-Token": token,
                        "Origin": f"http://127.0.0.1:{port}"}
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        self.latencies = {}
        self.reconnects = 0

    def ask(self, kind, method, path, body=None):
        # A connection the server closed (idle past its keep-alive time, or at its count of
        # requests) is opened again; the request is sent once more, which is safe for these.
        encoded = None if body is None else json.dumps(body).encode()
        for attempt in range(2):
            started = time.perf_counter()
            try:
                self.connection.request(method, path, body=encoded, headers=self.headers)
                response = self.connection.getresponse()
                data = response.read()
            except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError):
                self.connection.close()
                self.reconnects += 1
                if attempt == 1:
                    raise
                continue
            self.latencies.setdefault(kind, []).append(time.perf_counter() - started)
            if response.status != 200:
                sys.exit(f"{method} {path}: {response.status} {data[:300]!r}")
            return json.loads(data)
        raise AssertionError("unreachable")


def store_path(index, tail=""):
    return f"/api/stores/{urllib.parse.quote(f'Store{index:05d}')}{tail}"


def run_client(client, number, clients, count, requests, last_written, failures):
    # Client `number` writes the stores whose index is `number` modulo `clients`.
    try:
        for i in range(requests):
            index = (i * 7919 + number * 104729) % count
            step = i % 4
            if step == 0:
                own = (index - index % clients + number) % count
                value = f"<file>/load/{number}/{i}.csv</file>"
                answer = client.ask("write a store's parameter", "PUT",
                                    store_path(own, "/attributes/parameter"), {"value": value})
                if answer != value:
                    raise AssertionError(f"wrote {value!r}, the answer is {answer!r}")
                last_written[own] = value
            elif step == 1 and i % 100 == 1:
                listed = client.ask("list the store types", "GET", "/api/storetypes")
                if len(listed) < count:
                    raise AssertionError(f"the list holds {len(listed)} store types, not {count}")
            elif step == 1:
                shown = client.ask("show a store type", "GET", f"/api/storetypes/Type{index:05d}")
                if shown["name"] != f"Type{index:05d}" or shown["storedefinitions"] != [f"Store{index:05d}"]:
                    raise AssertionError(f"store type {index} is {shown['name']} {shown['storedefinitions']}")
            elif step == 2:
                shown = client.ask("show a store", "GET", store_path(index))
                if shown["name"] != f"Store{index:05d}" or shown["storetype"] != f"Type{index:05d}":
                    raise AssertionError(f"store {index} is {shown}")
            else:
                filters = client.ask("list a store type's filters", "GET",
                                     f"/api/storetypes/Type{index:05d}/filters")
                if len(filters) != 3:
                    raise AssertionError(f"store type {index} has {len(filters)} file filters")
    except (AssertionError, OSError, ValueError, KeyError) as failed:
        failures.append(f"client {number}: {failed}")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def milliseconds(seconds):
    return f"{seconds * 1000:8.2f}"


def run_load(port, token, clients, count, requests):
    # C clients at once; answers the clients, the written values and the wall time.
    connections = [Client(port, token) for _ in range(clients)]
    last_written, failures = {}, []
    threads = [threading.Thread(target=run_client,
                                args=(connections[n], n, clients, count, requests, last_written,
                                      failures))
               for n in range(clients)]
    started = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    elapsed = time.perf_counter() - started
    if failures:
        sys.exit("wrong answers:\n  " + "\n  ".join(failures))
    return connections, last_written, elapsed


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zolcfg", default=os.path.join(here, "../../build/tools/zolcfg/zolcfg"))
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--clients", type=int, default=4)
    parser.add_argument("--requests", type=int, default=1000)
    parser.add_argument("--memory-requests", type=int, default=10000)
    options = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="zolcfg-serve-load-")
    try:
        write_configuration(folder, options.count)
        server = subprocess.Popen([options.zolcfg, "--dir", folder, "serve", "--port", "0"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        address = server.stdout.readline().strip()
        if not address.startswith("http://127.0.0.1:"):
            sys.exit(f"zolcfg serve printed {address!r}: {server.stderr.read()}")
        port = int(address.split(":")[2].split("/")[0])
        token = address.split("token=")[1]

        # The first request reads the configuration in; the figures start after it.
        Client(port, token).ask("first", "GET", "/api/storetypes")
        before = resident_kib(server.pid)
        connections, last_written, elapsed = run_load(port, token, options.clients,
                                                      options.count, options.requests)
        after = resident_kib(server.pid)

        checker = Client(port, token)
        for index, value in last_written.items():
            held = checker.ask("check", "GET", store_path(index, "/attributes/parameter"))
            if held != value:
                sys.exit(f"store {index} holds {held!r}, not the last value written, {value!r}")

        print(f"zolcfg serve, {options.count} store types and stores, {options.clients} clients "
              f"x {options.requests} requests at once: {options.clients * options.requests} "
              f"answers checked, {len(last_written)} stores written and checked afterwards, "
              f"{options.clients * options.requests / elapsed:.0f} requests/s")
        kinds = {}
        for connection in connections:
            for kind, latencies in connection.latencies.items():
                kinds.setdefault(kind, []).extend(latencies)
        every = [latency for latencies in kinds.values() for latency in latencies]
        print(f"{'request':30} {'count':>6} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8}")
        for kind, latencies in sorted(kinds.items()) + [("all", every)]:
            print(f"{kind:30} {len(latencies):6} {milliseconds(statistics.median(latencies))} "
                  f"{milliseconds(percentile(latencies, 0.99))} {milliseconds(max(latencies))}")
        print(f"reconnects: {sum(c.reconnects for c in connections)}")
        print(f"server resident memory: {before} KiB before, {after} KiB after")

        # Memory over many more requests, in tenths.
        tenth = max(1, options.memory_requests // 10 // options.clients)
        samples = [after]
        for _ in range(10):
            run_load(port, token, options.clients, options.count, tenth)
            samples.append(resident_kib(server.pid))
        print(f"resident memory every {tenth * options.clients} of {tenth * options.clients * 10} "
              f"more requests (KiB): {' '.join(str(s) for s in samples)}")

        server.send_signal(signal.SIGTERM)
        code = server.wait(timeout=30)
        if code != 0:
            sys.exit(f"zolcfg serve exited with {code} on SIGTERM: {server.stderr.read()}")
        print("stopped by SIGTERM: exit 0")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
