#!/usr/bin/env python3
"""A pseudo-terminal standing in for the videotex terminal on a serial port.

Usage: pty_line.py LINK RECORD [FLAG]

Opens a pseudo-terminal, points the symbolic link LINK at its slave (the link
is replaced atomically, so a running editor that reopens LINK finds the new
device), then creates RECORD (its existence says the device is ready) and
appends every byte that arrives on the master to it, flushed at once. The
helper keeps a descriptor of the slave, so the master reads no end of file
while the editor has the slave closed.

Signals:
  SIGTERM  closes the master at once, as a cable pulled out: the editor's
           next write on the slave fails.
  SIGUSR1  suspends the line's output (tcflow TCOOFF), as a terminal that
           stopped taking bytes: writes on the slave no longer drain;
           the file FLAG then exists.
  SIGUSR2  resumes it, and FLAG goes.
"""
import os
import signal
import sys
import termios


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    link, record = sys.argv[1], sys.argv[2]
    flag = sys.argv[3] if len(sys.argv) == 4 else None
    master, slave = os.openpty()

    def stop(*_):
        os.close(master)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    def suspend(*_):
        termios.tcflow(slave, termios.TCOOFF)
        if flag:
            open(flag, "w").close()

    def resume(*_):
        termios.tcflow(slave, termios.TCOON)
        if flag and os.path.exists(flag):
            os.unlink(flag)

    signal.signal(signal.SIGUSR1, suspend)
    signal.signal(signal.SIGUSR2, resume)
    tmp = link + ".new"
    if os.path.lexists(tmp):
        os.unlink(tmp)
    os.symlink(os.ttyname(slave), tmp)
    os.replace(tmp, link)
    out = os.open(record, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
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
