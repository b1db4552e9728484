#!/usr/bin/env python3
"""The plain script a user would write instead of `telvora config`: one register at a time at
9600 bit/s, waiting for each reply up to its CR.

    read_config.py PORT read            prints registers 00..13
    read_config.py PORT write FILE      writes 02..13 from a configuration file, reads them back

Prints "elapsed_s S" last: port open to port closed, without the interpreter's start.
"""
import json
import sys
import time

import serial

RATES = [1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200]
PORTS = ["P0", "P1", "P2", "P4", "P5"]


def transact(line, frame):
    line.write(frame.encode("ascii") + b"\r")
    reply = line.read_until(b"\r")
    if not reply.endswith(b"\r"):
        raise SystemExit("no reply to " + frame)
    # The LF that ended the previous reply comes first.
    return reply.strip().decode("ascii", "replace")


def value_of(reply):
    # "*??:E04,PP=VV": the value after "=".
    return reply.split("=", 1)[1] if "=" in reply else ""


def register_values(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    values = {2: doc["idCode"], 3: "0%d" % RATES.index(doc["baudRate"])}
    for i, name in enumerate(PORTS):
        values[4 + i] = doc["ports"][name]["direction"]
        values[9 + i] = doc["ports"][name]["default"]
    return values


def main():
    port, mode = sys.argv[1], sys.argv[2]
    start = time.monotonic()
    line = serial.Serial(port, 9600, timeout=5)
    status = 0
    if mode == "read":
        for reg in range(0, 14):
            print("%02d %s" % (reg, transact(line, "*%02d:0,00=00" % reg)))
    else:
        values = register_values(sys.argv[3])
        for reg, value in values.items():
            transact(line, "*%02d:1,%s=00" % (reg, value))
        for reg, value in values.items():
            held = value_of(transact(line, "*%02d:0,00=00" % reg))
            if held.upper() != value.upper():
                print("%02d written %s, read back %s" % (reg, value, held))
                status = 1
    line.close()
    print("elapsed_s %.6f" % (time.monotonic() - start))
    return status


if __name__ == "__main__":
    sys.exit(main())
