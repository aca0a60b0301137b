"""An installed copy under Wine: Marulex.scr in a folder its user may not save in, as in the
Windows system folder. The settings go to Marulex\\Marulex.ini in the user's roaming
application-data folder, and the error box of a save that fails there names that file."""

import os
import pwd
import shutil
import unittest

from test_dialog import Dialog
from wine_session import WineSession, assert_exit

# The ordinary user Wine runs as when the tests run as root (root may write in any folder).
USER = 65534

session = None


def setUpModule():
    global session
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            raise unittest.SkipTest("running as root without setpriv to be an ordinary user")
        session = WineSession(user=USER)
    else:
        session = WineSession()
        # The program's folder, read-only for the one user there is.
        session.folder.chmod(0o555)


def tearDownModule():
    if session is not None:
        session.folder.chmod(0o755)
        session.close()


class InstalledCopy(unittest.TestCase):

    def setUp(self):
        # Wine names the Windows user after the Unix one.
        self.user = pwd.getpwuid(USER if os.geteuid() == 0 else os.geteuid()).pw_name
        roaming = session.root / "prefix" / "drive_c" / "users" / self.user / "AppData" / "Roaming"
        self.own = roaming / "Marulex" / "Marulex.ini"

    def open_dialog(self):
        process = session.start("/c")
        self.addCleanup(session.stop, process)
        window = session.find_window("Setup")
        session.wait_enabled(window, "the dialog to show")
        return process, Dialog(window, session)

    def beside_the_program(self):
        return sorted(path.name for path in session.folder.iterdir())

    def test_the_settings_go_to_the_users_roaming_folder(self):
        process, dialog = self.open_dialog()
        self.assertEqual(session.tool("texts", dialog.window)[-1], "180")
        session.tool("settext", dialog.edit(), "46")
        session.tool("click", dialog.handle("OK"))
        assert_exit(self, process, 0)
        self.assertEqual(self.own.read_bytes(), b"1\x00\x2e")
        self.assertEqual(self.beside_the_program(), ["Marulex.scr"])

        # The next dialog shows what the user saved.
        process, dialog = self.open_dialog()
        self.assertEqual((dialog.checked(), session.tool("texts", dialog.window)[-1]),
                         (["RANDOM"], "46"))
        session.tool("click", dialog.handle("CANCEL"))
        assert_exit(self, process, 0)

        # A file where the folder Marulex goes: the box names the file OK tried, and says why.
        shutil.rmtree(self.own.parent)
        self.own.parent.write_bytes(b"kept")
        process, dialog = self.open_dialog()
        session.tool("click", dialog.handle("OK"))
        box, texts = session.message_box()
        folder = f"C:\\users\\{self.user}\\AppData\\Roaming\\Marulex"
        self.assertIn(f"The settings could not be saved to {folder}\\Marulex.ini: {folder} is a "
                      "file, not a folder.", texts)
        session.dismiss(box)
        session.wait_enabled(dialog.window, "the dialog to take input again")
        session.tool("click", dialog.handle("CANCEL"))
        assert_exit(self, process, 0)
        self.assertEqual(self.own.parent.read_bytes(), b"kept")
        self.assertEqual(self.beside_the_program(), ["Marulex.scr"])


if __name__ == "__main__":
    unittest.main()
