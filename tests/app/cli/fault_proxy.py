#!/usr/bin/env python3
"""A TCP forwarder on 127.0.0.1 for the command-line tests' injected faults.

Usage: fault_proxy.py TARGET_PORT PORT_FILE
Listens on a free port of 127.0.0.1 (written to PORT_FILE once it listens) and forwards every
connection to 127.0.0.1:TARGET_PORT. Signals act on the connections open at that moment; new
connections are forwarded as usual afterwards:
  SIGUSR1  the server dies: each open connection is reset (RST) on both sides;
  SIGUSR2  the server falls silent: each open connection stays open, but nothing more reaches it
           or comes back from it.
"""
import os
import signal
import socket
import struct
import sys
import threading

target_port = int(sys.argv[1])
pairs = []  # [client, server, {"silent": bool}]
lock = threading.Lock()


def pump(src, dst, state):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if not state["silent"]:
                dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def reset_all(*_):
    with lock:
        for client, server, _state in pairs:
            for s in (client, server):
                try:
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    s.close()
                except OSError:
                    pass
        pairs.clear()


def silence_all(*_):
    with lock:
        for _client, _server, state in pairs:
            state["silent"] = True


signal.signal(signal.SIGUSR1, reset_all)
signal.signal(signal.SIGUSR2, silence_all)
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))

os.rename(sys.argv[2] + ".tmp", sys.argv[2])
while True:
    client, _ = listener.accept()
    server = socket.create_connection(("127.0.0.1", target_port))
    state = {"silent": False}
    with lock:
        pairs.append([client, server, state])
    threading.Thread(target=pump, args=(client, server, state), daemon=True).start()
    threading.Thread(target=pump, args=(server, client, state), daemon=True).start()
