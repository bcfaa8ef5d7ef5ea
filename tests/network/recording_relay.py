#!/usr/bin/env python3
"""A TCP relay that keeps what the client said.

  recording_relay.py LISTEN_PORT UPSTREAM_PORT RECORD_FILE

Listens on 127.0.0.1:LISTEN_PORT, passes every connection on to
127.0.0.1:UPSTREAM_PORT unchanged in both directions, and appends every
byte the client sent to RECORD_FILE, so a test can prove what a program
told a proxy (a header a proxy does not log, say). Runs until killed.
"""

import socket
import sys
import threading


def pipe(source, sink, record=None, lock=None):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            if record is not None:
                with lock:
                    record.write(data)
                    record.flush()
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def main():
    listen_port, upstream_port, record_path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", listen_port))
    server.listen(16)
    lock = threading.Lock()
    with open(record_path, "ab") as record:
        while True:
            client, _ = server.accept()
            upstream = socket.create_connection(("127.0.0.1", upstream_port))
            threading.Thread(target=pipe, args=(client, upstream, record, lock), daemon=True).start()
            threading.Thread(target=pipe, args=(upstream, client), daemon=True).start()


if __name__ == "__main__":
    main()
