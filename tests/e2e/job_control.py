#!/usr/bin/env python3
"""Runs a program as a job of its own, the way an interactive shell does, so
that it can stop itself on the terminal and be resumed.

Usage: job_control.py META PROGRAM [ARG...]

The program gets a process group of its own, made the terminal's foreground
group; this wrapper stays in the group it was started in (same session), so
the program's group is not orphaned and SIGTSTP stops it. While the program
is stopped the wrapper takes the terminal back, writes `stty -g` to
META/stopped.stty and creates META/stopped; once META/fg appears it gives the
terminal back and sends SIGCONT, as `fg` does. The program's pid goes to
META/pid; the wrapper ends with the program's status (128 + N for signal N).
"""
import os
import signal
import subprocess
import sys
import time

meta = sys.argv[1]
argv = sys.argv[2:]

signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # tcsetpgrp from the background
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    for s in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(s, signal.SIG_DFL)
    os.execv(argv[0], argv)
try:
    os.setpgid(pid, pid)
except OSError:
    pass  # the child did it first (or already ran exec)
os.tcsetpgrp(0, pid)
with open(os.path.join(meta, "pid.tmp"), "w") as f:
    f.write("%d\n" % pid)
os.rename(os.path.join(meta, "pid.tmp"), os.path.join(meta, "pid"))

stopped = os.path.join(meta, "stopped")
fg = os.path.join(meta, "fg")
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.tcsetpgrp(0, os.getpgrp())
        settings = subprocess.run(["stty", "-g"], stdin=0, capture_output=True, text=True).stdout
        with open(stopped + ".stty", "w") as f:
            f.write(settings)
        open(stopped, "w").close()
        while not os.path.exists(fg):
            time.sleep(0.02)
        os.remove(fg)
        os.remove(stopped)
        os.tcsetpgrp(0, pid)
        os.killpg(pid, signal.SIGCONT)
        continue
    os.tcsetpgrp(0, os.getpgrp())
    sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
