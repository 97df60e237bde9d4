"""An MTX meter's registers on a Modbus RTU slave of pymodbus, an implementation
independent of ours: serves the identity and two sensors, logs every write."""
import asyncio
import struct
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

port, log_path = sys.argv[1], sys.argv[2]
log = open(log_path, "w", buffering=1)


class LoggedBlock(ModbusSequentialDataBlock):
    def setValues(self, address, values):
        if not isinstance(values, list):
            values = [values]
        log.write("%d %s\n" % (address, " ".join("%04X" % v for v in values)))
        super().setValues(address, values)


regs = [0] * 4096
regs[1024:1033] = [117, 0, 7, 1, 2, 15, 6, 25, 1]
regs[2351] = 2


def sensor(i, sensor_id, coeffs):
    raw = sensor_id.to_bytes(6, "big")
    # each register's low byte is the more significant byte of its pair
    regs[2400 + 3 * i:2403 + 3 * i] = list(struct.unpack("<3H", raw))
    for k, c in enumerate(coeffs):
        regs[2500 + 6 * i + 2 * k:2502 + 6 * i + 2 * k] = list(struct.unpack(">2H", struct.pack(">f", c)))


sensor(0, 0x28FF0A0B0C0D, (0.25, -0.001, 1e-6))
sensor(1, 0x28FF01020304, (-1.5, 0.0, 0.0))

store = ModbusSlaveContext(hr=LoggedBlock(0, regs), zero_mode=True)
context = ModbusServerContext(slaves=store, single=True)


async def main():
    server = await StartAsyncSerialServer(context=context, framer=ModbusRtuFramer, port=port,
                                          baudrate=9600, stopbits=2, defer_start=True)
    await server.start()
    print("ready", flush=True)
    await server.serve_forever()


asyncio.run(main())
