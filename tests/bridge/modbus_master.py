#!/usr/bin/python3
"""A Modbus TCP master for the bridge's tests: runs the operations given as JSON on PORT and
prints one JSON result per operation (per client with --clients N, all at once)."""
import json
import sys
import threading

from pymodbus.client import ModbusTcpClient
from pymodbus.pdu import ExceptionResponse


def run(port, operations):
    client = ModbusTcpClient("127.0.0.1", port=port, timeout=5, retries=0)
    if not client.connect():
        return [{"error": "no connection"}] * len(operations)
    results = []
    for op in operations:
        kind, unit = op["op"], op["unit"]
        try:
            if kind == "coils":
                r = client.read_coils(op["address"], op["count"], slave=unit)
            elif kind == "discrete":
                r = client.read_discrete_inputs(op["address"], op["count"], slave=unit)
            elif kind == "input_registers":
                r = client.read_input_registers(op["address"], op["count"], slave=unit)
            elif kind == "holding_registers":
                r = client.read_holding_registers(op["address"], op["count"], slave=unit)
            elif kind == "write_coil":
                r = client.write_coil(op["address"], bool(op["value"]), slave=unit)
            elif kind == "write_coils":
                r = client.write_coils(op["address"], [bool(v) for v in op["values"]], slave=unit)
            else:
                raise ValueError(kind)
        except Exception as e:  # the test shows what went wrong
            results.append({"error": str(e)})
            continue
        if isinstance(r, ExceptionResponse):
            results.append({"exception": r.exception_code})
        elif r.isError():
            results.append({"error": str(r)})
        elif hasattr(r, "bits") and kind in ("coils", "discrete"):
            results.append({"bits": [int(b) for b in r.bits[: op["count"]]]})
        elif hasattr(r, "registers") and kind.endswith("registers"):
            results.append({"registers": list(r.registers)})
        else:
            results.append({"ok": True})
    client.close()
    return results


def main():
    port = int(sys.argv[1])
    operations = json.loads(sys.argv[2])
    clients = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == "--clients" else 1
    results = [None] * clients

    def one(i):
        results[i] = run(port, operations)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(json.dumps(results if clients > 1 else results[0]))


main()
