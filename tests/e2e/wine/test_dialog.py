"""The setup dialog (/c) under Wine, driven by messages from wintool: its layout, what it shows of
the settings file, what OK writes beside the program, and what it refuses."""

import collections
import shutil
import unittest

from wine_session import SC_CLOSE, WM_SYSCOMMAND, WineSession, assert_exit, wait_for

session = None

NOT_INTEGER = "You must specify integer values. Please try again."
BELOW_ONE = "1以上の数にしろ"

# OK's own font: a Japanese face, 12 pixels high, in the Shift-JIS character set.
OK_FACE = "ＭＳ Ｐゴシック"
SHIFT_JIS = 128
# An installed Japanese face with Latin letters that Wine can give OK's face name.
JAPANESE_FACE = "IPAPGothic"


def setUpModule():
    global session
    session = WineSession()


def tearDownModule():
    session.close()


class Dialog:
    """The dialog's window and its controls, as wintool sees them, in z-order."""

    def __init__(self, window, wine=None):
        """`wine`: the session the dialog runs in; this module's unless given."""
        self.window = window
        self.controls = []
        for line in (wine or session).tool("controls", window):
            handle, kind, _, x, y, width, height, checked, text = line.split("\t")
            self.controls.append({"handle": int(handle), "class": kind,
                                  "place": (int(x), int(y), int(width), int(height)),
                                  "checked": checked == "1", "text": text})

    def handle(self, text):
        return next(c["handle"] for c in self.controls if c["text"] == text)

    def edit(self):
        return next(c["handle"] for c in self.controls if c["class"] == "Edit")

    def checked(self):
        return [c["text"] for c in self.controls if c["checked"]]


# Class, text and place at 96 dots per inch of each control in z-order, which is the tab order
# after the controls that take no focus.
LAYOUT = [
    ("Static", "Marulex", (55, 16, 57, 20)),
    ("Static", "", (16, 8, 33, 33)),
    ("Static", "Version 1.0", (56, 40, 50, 13)),
    ("Static", "BALL", (24, 144, 26, 13)),
    ("Button", "OK", (16, 176, 73, 25)),
    ("Button", "RANDOM", (16, 64, 113, 17)),
    ("Button", "BOUND BALLS", (16, 80, 113, 17)),
    ("Button", "CORINTH", (16, 96, 113, 17)),
    ("Button", "CANCEL", (96, 176, 65, 25)),
    ("Button", "TURN BALLS", (16, 112, 113, 17)),
    ("Edit", "180", (56, 140, 49, 21)),
]


def scaled(length, dpi):
    """A length of the layout at `dpi`: to the nearest pixel, halves up."""
    return (length * dpi + 48) // 96


def scaled_place(place, dpi):
    """Each edge scaled alike, so that nothing comes to overlap."""
    left, top, width, height = place
    return (scaled(left, dpi), scaled(top, dpi), scaled(left + width, dpi) - scaled(left, dpi),
            scaled(top + height, dpi) - scaled(top, dpi))


def described(line):
    """(face, character set, height, missing) from wintool's description of a font: the face the
    system selected (not the one asked for), the requested height, and the characters of the text
    that the font has no glyph for."""
    face, charset, height, missing = line.split("\t")
    return face, int(charset), int(height), missing


def font_of(window):
    """The font the window really draws its text with."""
    return described(session.tool("font", window)[0])


def font_for(face, height, charset, text):
    """The font the system makes of this request."""
    return described(session.tool("face", face, height, charset, text)[0])


def caption_shapes(button):
    """The shapes drawn in the middle of the button, clear of its edges and focus rectangle, left
    to right: each a run of columns that hold ink, drawn as lines of "#" (ink) and "."."""
    x, y, width, height = map(int, session.tool("box", button)[0].split())
    screen_width, _, rgb = session.screenshot()

    def pixel(column, row):
        start = (row * screen_width + column) * 3
        return rgb[start:start + 3]

    columns = range(x + width // 4, x + width - width // 4)
    rows = range(y + height // 4, y + height - height // 4)
    face = collections.Counter(pixel(c, r) for c in columns for r in rows).most_common(1)[0][0]
    runs, run = [], []
    for column in columns:
        ink = [sum(abs(a - b) for a, b in zip(pixel(column, row), face)) > 60 for row in rows]
        if any(ink):
            run.append(ink)
        elif run:
            runs.append(run)
            run = []
    if run:
        runs.append(run)
    return ["\n".join("".join("#" if ink[row] else "." for ink in run)
                      for row in range(len(rows))) for run in runs]


class SetupDialog(unittest.TestCase):
    def setUp(self):
        self.settings = session.folder / "Marulex.ini"
        self.settings.unlink(missing_ok=True)

    def open_dialog(self):
        process = session.start("/c")
        self.addCleanup(session.stop, process)
        window = session.find_window("Setup")
        session.wait_enabled(window, "the dialog to show")
        return process, Dialog(window)

    def assert_laid_out(self, dialog, dpi):
        self.assertEqual(session.tool("client", dialog.window),
                         [f"{scaled(181, dpi)} {scaled(210, dpi)}"])
        shown = [(c["class"], c["text"], c["place"]) for c in dialog.controls]
        self.assertEqual(len(shown), len(LAYOUT))
        for (kind, text, place), (shown_kind, shown_text, shown_place) in zip(LAYOUT, shown):
            self.assertEqual((shown_kind, shown_text), (kind, text))
            place = scaled_place(place, dpi)
            if kind == "Static" and text:
                # Labels may grow to fit their text.
                self.assertEqual(shown_place[:2] + shown_place[3:], place[:2] + place[3:])
                self.assertGreaterEqual(shown_place[2], place[2])
            else:
                self.assertEqual(shown_place, place, text)

    def test_keeps_its_size_and_look_at_every_resolution(self):
        self.addCleanup(session.set_dpi, 96)
        for dpi in (144, 192):
            with self.subTest(dpi=dpi):
                session.set_dpi(dpi)
                process, dialog = self.open_dialog()
                self.assert_laid_out(dialog, dpi)
                session.post(dialog.window, (WM_SYSCOMMAND, SC_CLOSE))
                assert_exit(self, process, 0)

    def test_ok_reads_ok_in_its_own_face_where_the_system_has_it_else_in_the_forms(self):
        # The face that OK asks for, as Wine has it: missing, when Wine hands out Droid Sans
        # Fallback, which has no Latin letters; or given to an installed Japanese face.
        cases = [("no such face", None), ("the face present", JAPANESE_FACE)]
        self.addCleanup(session.set_dpi, 96)
        self.addCleanup(session.unreplace_font, OK_FACE)
        for what, installed_face in cases:
            if installed_face:
                session.replace_font(OK_FACE, installed_face)
            # What the system hands back for OK's own font in this prefix.
            face, _, _, missing = font_for(OK_FACE, -12, SHIFT_JIS, "OK")
            if installed_face:
                self.assertEqual((face, missing), (OK_FACE, ""))
            else:
                self.assertNotEqual(face, OK_FACE)
                self.assertEqual(missing, "OK", f"{face} stands in for {OK_FACE} here and has "
                                 "the Latin letters: the case of a stand-in without them is lost")
            for dpi in (96, 192):
                with self.subTest(what, dpi=dpi):
                    session.set_dpi(dpi)
                    process, dialog = self.open_dialog()
                    ok = font_of(dialog.handle("OK"))
                    if installed_face:
                        self.assertEqual(ok, (OK_FACE, SHIFT_JIS, -scaled(12, dpi), ""))
                    else:
                        # The form's font, as CANCEL has it, at OK's own size.
                        self.assertEqual(ok, font_of(dialog.handle("CANCEL"))[:2] +
                                         (-scaled(12, dpi), ""))
                    # "O" and "K", not the same box twice.
                    shapes = wait_for(lambda: caption_shapes(dialog.handle("OK")),
                                      "OK's caption on the screen")
                    self.assertEqual(len(shapes), 2, "\n\n".join(shapes))
                    self.assertNotEqual(shapes[0], shapes[1],
                                        f"the same shape twice:\n{shapes[0]}")
                    session.post(dialog.window, (WM_SYSCOMMAND, SC_CLOSE))
                    assert_exit(self, process, 0)

    def test_lays_out_its_controls_in_tab_order_and_limits_what_is_typed(self):
        process, dialog = self.open_dialog()
        self.assertEqual(session.tool("client", dialog.window), ["181 210"])
        self.assert_laid_out(dialog, 96)
        self.assertEqual(dialog.checked(), ["RANDOM"])

        edit = dialog.edit()
        session.tool("settext", edit, "")
        session.tool("type", edit, "12345")
        wait_for(lambda: session.tool("texts", dialog.window)[-1] == "1234", "typed text")
        # The program's own text may be longer.
        session.tool("settext", edit, "65535")
        self.assertEqual(session.tool("texts", dialog.window)[-1], "65535")

        # The close box closes without writing.
        session.post(dialog.window, (WM_SYSCOMMAND, SC_CLOSE))
        assert_exit(self, process, 0)
        self.assertFalse(self.settings.exists())

    def test_shows_the_settings_file_and_ok_writes_the_choice(self):
        cases = [
            # what, stored before, shown (checked, count), scene to click, count to enter, stored
            ("no file", None, ("RANDOM", "180"), None, None, b"1\x00\xb4"),
            ("corinth with 300", None, ("RANDOM", "180"), "CORINTH", "300", b"3\x01\x2c"),
            ("a count of five digits", b"4\xff\xff", ("TURN BALLS", "65535"), None, None,
             b"4\xff\xff"),
            # TURN BALLS comes after CANCEL in tab order and still unchecks CORINTH.
            ("count 10 over a file", b"3\x01\x2c", ("CORINTH", "300"), "TURN BALLS", "10",
             b"4\x00\r\n"),
        ]
        for what, before, shown, scene, count, after in cases:
            with self.subTest(what):
                if before is None:
                    self.settings.unlink(missing_ok=True)
                else:
                    self.settings.write_bytes(before)
                process, dialog = self.open_dialog()
                self.assertEqual((dialog.checked(), session.tool("texts", dialog.window)[-1]),
                                 ([shown[0]], shown[1]))
                if count is not None:
                    session.tool("settext", dialog.edit(), count)
                if scene is not None:
                    session.tool("click", dialog.handle(scene))
                session.tool("click", dialog.handle("OK"))
                assert_exit(self, process, 0)
                self.assertEqual(self.settings.read_bytes(), after)

    def test_ok_refuses_a_count_below_one_or_not_a_number_and_cancel_writes_nothing(self):
        process, dialog = self.open_dialog()
        for text, message in [("12a", NOT_INTEGER), ("", NOT_INTEGER), ("0", BELOW_ONE)]:
            with self.subTest(text=text):
                session.tool("settext", dialog.edit(), text)
                session.tool("click", dialog.handle("OK"))
                box, texts = session.message_box()
                self.assertIn(message, texts)
                # Modal: the dialog takes no input until the box is dismissed.
                self.assertEqual(session.tool("state", dialog.window), ["0 1"])
                session.dismiss(box)
                session.wait_enabled(dialog.window, "the dialog to take input again")
                self.assertEqual(session.tool("texts", dialog.window)[-1], text)
        session.tool("click", dialog.handle("CANCEL"))
        assert_exit(self, process, 0)
        self.assertFalse(self.settings.exists())

    def test_ok_shows_why_it_cannot_save_and_changes_nothing(self):
        # What lies under the name is kept as it is, the dialog stays, and CANCEL still ends it.
        old = b"3\x01\x2c"
        cases = [("a folder", "it is a folder, not a file."),
                 ("a read-only file", "Permission denied.")]
        for what, reason in cases:
            with self.subTest(what):
                if what == "a folder":
                    self.settings.mkdir()
                    (self.settings / "inside").write_bytes(old)
                else:
                    self.settings.write_bytes(old)
                    self.settings.chmod(0o444)
                process, dialog = self.open_dialog()
                session.tool("click", dialog.handle("OK"))
                box, texts = session.message_box()
                where = session.windows_path(self.settings)
                self.assertIn(f"The settings could not be saved to {where}: {reason}", texts)
                session.dismiss(box)
                session.wait_enabled(dialog.window, "the dialog to take input again")
                session.tool("click", dialog.handle("CANCEL"))
                assert_exit(self, process, 0)
                if what == "a folder":
                    self.assertEqual((self.settings / "inside").read_bytes(), old)
                    shutil.rmtree(self.settings)
                else:
                    self.assertEqual(self.settings.read_bytes(), old)
                    self.settings.chmod(0o644)
                    self.settings.unlink()
                self.assertEqual(sorted(p.name for p in session.folder.iterdir()
                                        if p.name.startswith("Marulex.ini")), [])


if __name__ == "__main__":
    unittest.main()
