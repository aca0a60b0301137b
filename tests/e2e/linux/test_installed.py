"""An installed copy: the program in a folder its user may not save in, as a package puts it in
/usr/bin. The settings go to the user's own folder for settings; the file beside the program, an
administrator's default, is only read, and only while the user has none of their own."""

import os
import shutil
import subprocess
import time
import unittest

from marulex_e2e import PATIENCE
from test_dialog import OK, DialogTest

# The ordinary user the program runs as when the tests run as root.
USER = 65534


class InstalledCopy(DialogTest):

    def as_user(self):
        """Makes the program's folder one its user may not save in: root's own, 0755, with the
        program run as an ordinary user whose home is a folder of its own, without
        XDG_CONFIG_HOME, so that the settings go to ~/.config/marulex. Without root, the folder
        is made read-only for the user who runs the tests. Returns the command prefix."""
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home, 0o755)
        self.env["HOME"] = self.home
        del self.env["XDG_CONFIG_HOME"]
        self.own = os.path.join(self.home, ".config", "marulex", "Marulex.ini")
        if os.geteuid() != 0:
            os.chmod(self.folder, 0o555)
            self.addCleanup(os.chmod, self.folder, 0o755)
            return ()
        prefix = ["setpriv", f"--reuid={USER}", f"--regid={USER}", "--clear-groups"]
        if shutil.which("setpriv") is None or subprocess.run(prefix + ["true"]).returncode != 0:
            self.skipTest("running as root and setpriv cannot change to an ordinary user")
        os.chmod(self.folder, 0o755)
        os.chown(self.home, USER, USER)
        os.chown(self.env["XDG_RUNTIME_DIR"], USER, USER)
        return tuple(prefix)

    def set_up_and_ok(self, prefix, typed=None):
        """Opens the dialog, types a count if asked, and confirms."""
        process, _ = self.open_dialog("/c", prefix=prefix)
        if typed is not None:
            self.type_count(typed)
        self.click(OK)
        self.assert_ends_with(process, 0)

    def beside_the_program(self):
        return sorted(name for name in os.listdir(self.folder) if name.startswith("Marulex"))

    def read(self, path):
        with open(path, "rb") as file:
            return file.read()

    def test_the_settings_go_to_the_users_folder(self):
        prefix = self.as_user()
        self.set_up_and_ok(prefix, "46")
        self.assertEqual(self.read(self.own), b"1\x00\x2e")
        self.assertEqual(self.beside_the_program(), [])
        # Folders for the user alone.
        user = USER if prefix else os.geteuid()
        for folder in (os.path.dirname(self.own), os.path.dirname(os.path.dirname(self.own))):
            info = os.stat(folder)
            self.assertEqual((info.st_mode & 0o7777, info.st_uid), (0o700, user))

        # The next dialog shows 46: OK without a change writes it again.
        self.set_up_and_ok(prefix)
        self.assertEqual(self.read(self.own), b"1\x00\x2e")

        # An administrator's default beside the program: the user's own file wins; without it,
        # the dialog shows the default, and OK writes it into the user's file.
        os.chmod(self.folder, 0o755)
        self.write_settings(b"3\x01\x2c")
        os.chmod(self.folder, 0o755 if prefix else 0o555)
        self.set_up_and_ok(prefix)
        self.assertEqual(self.read(self.own), b"1\x00\x2e")
        os.remove(self.own)
        self.set_up_and_ok(prefix)
        self.assertEqual(self.read(self.own), b"3\x01\x2c")
        self.assertEqual(self.read_settings(), b"3\x01\x2c")
        self.assertEqual(self.beside_the_program(), ["Marulex.ini"])

        # The saver plays the user's settings, not the default beside it: bound balls without a
        # ball, a still picture, where the default would play corinth.
        with open(self.own, "wb") as file:
            file.write(b"2\x00\x00")
        before = int(time.time())
        saver = self.start("/s", prefix=prefix)
        self.wait_for_window("MainForm")
        self.assert_shows_frame((0, 0, *self.screen), range(before, int(time.time()) + 1),
                                self.own)
        self.stop(saver)
        self.assert_ends_with(saver, 0)

    def test_a_read_only_mount_keeps_even_root_from_saving_beside_the_program(self):
        """Root may write in any folder, but not on a read-only mount: here a read-only bind
        mount of the program's folder in a mount namespace of the program's own."""
        if os.geteuid() != 0:
            self.skipTest("mounting needs root")
        program_folder = os.path.join(self.folder, "program")
        os.mkdir(program_folder)
        os.rename(self.program, os.path.join(program_folder, "marulex"))
        self.program = os.path.join(program_folder, "marulex")
        mount = ['unshare', '--mount', '--propagation', 'private', 'sh', '-c',
                 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"',
                 program_folder]
        probe = subprocess.run(mount + ["true"], capture_output=True, timeout=PATIENCE)
        if probe.returncode != 0:
            self.skipTest(f"no private read-only mount here: {probe.stderr.decode().strip()}")
        process, _ = self.open_dialog("/c", prefix=mount)
        self.type_count("46")
        self.click(OK)
        self.assert_ends_with(process, 0)
        own = os.path.join(self.env["XDG_CONFIG_HOME"], "marulex", "Marulex.ini")
        self.assertEqual(self.read(own), b"1\x00\x2e")
        self.assertEqual(os.listdir(program_folder), ["marulex"])


if __name__ == "__main__":
    unittest.main()
