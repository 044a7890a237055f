#!/usr/bin/env python3
"""kovalt05-admin test-connection against a host name that never resolves ends within the
connection test's bound of 10 s (1 s allowed for a loaded machine), with exit status 1.

Run inside a private user, mount and network namespace (unshare -rmn): there the system's resolver
file is replaced by one naming 127.0.0.1, where a UDP port takes every question and never answers,
and the resolver is told to wait 30 s per try, three tries. Nothing outside the namespaces changes.

Usage: unshare -rmn python3 dns_never_resolves.py --admin <kovalt05-admin>
"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

BOUND = 10 + 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--admin", required=True)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="kovalt-dns-") as work:
        resolv = os.path.join(work, "resolv.conf")
        with open(resolv, "w", encoding="ascii") as f:
            f.write("nameserver 127.0.0.1\noptions timeout:30 attempts:3\n")
        subprocess.run(["mount", "--bind", resolv, "/etc/resolv.conf"], check=True)
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)

        silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        silent.bind(("127.0.0.1", 53))
        questions = []

        def swallow():
            while True:
                try:
                    questions.append(silent.recvfrom(4096)[0])
                except OSError:
                    return

        threading.Thread(target=swallow, daemon=True).start()

        program = os.path.join(work, "program")
        os.makedirs(program)
        with open(os.path.join(program, "kovalt05.ini"), "wb") as f:
            f.write(b"[LogON]\r\n;Nikde\r\nIP=databaze.kovalt.invalid\r\nUser=u\r\nPassword=p\r\nSQLport=3306\r\n")
        started = time.monotonic()
        p = subprocess.run([args.admin, "--dir", program, "test-connection"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
        took = time.monotonic() - started
        silent.close()
        print("exit %d after %.1f s; %d questions to the resolver; out: %s; err: %s" %
              (p.returncode, took, len(questions), p.stdout.decode().strip(), p.stderr.decode().strip()))
        if not questions:
            print("FAIL: the name was never asked for")
            return 1
        if p.returncode != 1:
            print("FAIL: exit status %d, expected 1" % p.returncode)
            return 1
        if took > BOUND:
            print("FAIL: took %.1f s, the bound is %d s" % (took, BOUND))
            return 1
        if "Se serverem SQL (NIKDE) se nelze spojit!" not in p.stderr.decode():
            print("FAIL: no notice on standard error")
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
