"""A screenshot of a whole X screen, taken with ImageMagick's import."""

import re
import struct
import subprocess
import zlib

from .steps import expect


class Shot:
    """A screenshot of the whole screen as packed RGB rows."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def take(cls, env):
        done = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"],
                              env=env, capture_output=True, timeout=20)
        expect(done.returncode == 0, f"import failed: {done.stderr.decode().strip()}")
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", done.stdout)
        expect(match is not None, "import did not give an 8-bit PPM")
        width, height = int(match[1]), int(match[2])
        return cls(width, height, done.stdout[match.end():][:width * height * 3])

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.data[at:at + 3])

    def region(self, x, y, width, height):
        return b"".join(self.data[((y + row) * self.width + x) * 3:][:width * 3]
                        for row in range(height))

    def green(self, x, y, width, height):
        return self.region(x, y, width, height)[1::3]

    def save_png(self, path):
        rows = b"".join(b"\0" + self.data[y * self.width * 3:][:self.width * 3]
                        for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body)))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
