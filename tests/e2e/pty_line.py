#!/usr/bin/env python3
"""A pseudo-terminal standing in for the videotex terminal on a serial port.

Usage: pty_line.py LINK RECORD

Opens a pseudo-terminal, points the symbolic link LINK at its slave (the link
is replaced atomically, so a running editor that reopens LINK finds the new
device), and appends every byte that arrives on the master to RECORD, flushed
at once. The helper keeps a descriptor of the slave, so the master reads no
end of file while the editor has the slave closed. SIGTERM closes the master
at once, as a cable pulled out: the editor's next write on the slave fails.
"""
import os
import signal
import sys


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    link, record = sys.argv[1], sys.argv[2]
    master, slave = os.openpty()
    out = os.open(record, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)

    def stop(*_):
        os.close(master)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    tmp = link + ".new"
    if os.path.lexists(tmp):
        os.unlink(tmp)
    os.symlink(os.ttyname(slave), tmp)
    os.replace(tmp, link)
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            return 1
        if not data:
            return 0
        os.write(out, data)


if __name__ == "__main__":
    sys.exit(main())
