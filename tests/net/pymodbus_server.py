"""A Modbus TCP server that we did not write, for the console to talk to: pymodbus 3.0 (Debian 12's
python3-pymodbus) with the controller's holding registers.

It listens on 127.0.0.1 at the port given (0: one the system picks) and prints the device name a
console opens it by ("tcp://127.0.0.1:PORT") on standard output; on standard error one line
"write REG VALUE" for each register written. Every unit id reaches the same registers, and each reply carries the
request's unit id, as pymodbus does. SIGTERM ends it.
"""

import argparse
import asyncio
import sys

from pymodbus.datastore import (
    ModbusServerContext,
    ModbusSlaveContext,
    ModbusSparseDataBlock,
)
from pymodbus.server import StartAsyncTcpServer

# Register 0 the measured value in tenths (23.5), 1 and 2 the relays, 3 .. 6 the settings (alarm
# high 30.0, alarm low 10.0, hysteresis 0.5, correction 0); the settings are written at 0A00,
# 0A02, 0A04, 0A06.
REGISTERS = {0: [235, 0, 1, 300, 100, 5, 0], 0x0A00: [300], 0x0A02: [100], 0x0A04: [5], 0x0A06: [0]}


class ReportingBlock(ModbusSparseDataBlock):
    """Holding registers that report every write on standard error."""

    def setValues(self, address, values, *args, **kwargs):  # pylint: disable=invalid-name
        super().setValues(address, values, *args, **kwargs)
        for offset, value in enumerate(values if isinstance(values, list) else [values]):
            print(f"write {address + offset} {value}", file=sys.stderr, flush=True)


async def serve(port):
    store = ModbusSlaveContext(hr=ReportingBlock(REGISTERS), zero_mode=True)
    server = await StartAsyncTcpServer(
        context=ModbusServerContext(slaves=store, single=True),
        address=("127.0.0.1", port),
        defer_start=True,
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    bound = server.server.sockets[0].getsockname()[1]
    print(f"tcp://127.0.0.1:{bound}", flush=True)
    await task


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    asyncio.run(serve(parser.parse_args().port))
    return 0


if __name__ == "__main__":
    sys.exit(main())
