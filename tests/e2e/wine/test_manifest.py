"""The application manifest built into Marulex.scr, read from the file itself: resource 1 of type
RT_MANIFEST, declaring that the program handles every monitor's resolution itself."""

import os
import pathlib
import struct
import unittest
import xml.etree.ElementTree as ElementTree

SCR = pathlib.Path(os.environ["MARULEX_SCR"])
RT_MANIFEST = 24
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def resource(image, kind, number):
    """The bytes of the resource of this type and id (any language), or None."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    resources_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0]
    table = [struct.unpack_from("<8xIIII", image, optional + optional_size + 40 * i)
             for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in table:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    root = offset(resources_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", image, root + directory)
        for i in range(named + numbered):
            yield struct.unpack_from("<II", image, root + directory + 16 + 8 * i)

    def child(directory, wanted):
        for name, target in entries(directory):
            if wanted is None or name == wanted:
                return target
        return None

    level = child(0, kind)
    if level is None or not level & 0x80000000:
        return None
    level = child(level & 0x7FFFFFFF, number)
    if level is None or not level & 0x80000000:
        return None
    data = child(level & 0x7FFFFFFF, None)
    if data is None:
        return None
    rva, size = struct.unpack_from("<II", image, root + data)
    return image[offset(rva):offset(rva) + size]


class Manifest(unittest.TestCase):
    def test_declares_awareness_of_each_monitors_resolution(self):
        manifest = resource(SCR.read_bytes(), RT_MANIFEST, 1)
        self.assertIsNotNone(manifest, "no RT_MANIFEST resource with id 1")
        settings = ElementTree.fromstring(manifest)
        awareness = [e.text.strip() for e in settings.iter(SETTINGS_2016 + "dpiAwareness")]
        aware = [e.text.strip() for e in settings.iter(SETTINGS_2005 + "dpiAware")]
        self.assertEqual(len(awareness), 1)
        self.assertEqual(awareness[0].split(",")[0].strip(), "PerMonitorV2")
        self.assertEqual(aware, ["true/pm"])


if __name__ == "__main__":
    unittest.main()
