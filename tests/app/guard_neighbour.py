"""Another local user beside the bar's single-instance guard (run as that user, e.g. nobody).

Arguments: the guard's keys (comma-separated), a folder to take first under the temporary folder,
the socket name to bind in it. Binds each key in the abstract socket namespace (where the guard once
listened) and the socket name in that folder, prints
"ready", then for each line "flood PATH" tries 150 connections to PATH and prints how many got
through; ends at the end of its input.
"""
import os
import socket
import sys

keys, folder, name = sys.argv[1:4]
held = []
for key in dict.fromkeys(keys.split(",")):
    abstract = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    abstract.bind("\0" + key)
    abstract.listen(64)
    held.append(abstract)
os.makedirs(folder, mode=0o755, exist_ok=True)
squat = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
squat.bind(os.path.join(folder, name))
squat.listen(64)
held.append(squat)
print("ready", flush=True)
for line in sys.stdin:
    words = line.split(None, 1)
    if len(words) == 2 and words[0] == "flood":
        got = 0
        for _ in range(150):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(words[1].strip())
                got += 1
                held.append(s)
            except OSError:
                s.close()
        print(got, flush=True)
