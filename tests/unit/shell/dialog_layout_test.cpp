/*
 * Tests the fixed layout of the options dialog: the order its controls are created in, their boxes
 * at the table's own 96 dots per inch and at larger settings, and how lengths scale and round.
 * They also check how the dialog is centred on a screen. Each case compares `CreationOrder`,
 * `ControlBox`, `ClientBox`, `ScaleForDpi` or `CentredIn` against numbers worked out by hand, with
 * `kOptDialogControls` and `kOptDialogLayout` as the input.
 */
#include "platform/dialog_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/opt_dialog_layout.h"

namespace marulex {
namespace {

// Two boxes overlap when their intersection holds at least one pixel; a pair that only touches
// gives an empty intersection.
bool Overlap(const Rect& a, const Rect& b) {
  return !Intersect(a, b).Empty();
}

TEST(DialogLayoutTest, ControlsAreMadeFocuslessFirstThenInTabOrder) {
  std::vector<std::string> names;
  // `CreationOrder` yields indices into `kOptDialogControls`, which are mapped back to names so
  // that the expected order reads as a list of controls.
  for (const std::size_t index : CreationOrder(kOptDialogControls))
    names.emplace_back(kOptDialogControls[index].name);
  // CANCEL comes between CORINTH and TURN BALLS, and OK takes the focus first.
  const std::vector<std::string> expected = {
      "Label1",       "Image1",       "Label2",  "Label3",       "Button1", "RadioButton1",
      "RadioButton2", "RadioButton3", "Button2", "RadioButton4", "Edit1"};
  EXPECT_EQ(names, expected);
}

TEST(DialogLayoutTest, TheTableStandsAt96DotsAndOnlyLabelsGrowToTheirText) {
  for (const DialogControl& control : kOptDialogControls) {
    const Rect table{control.left, control.top, control.width, control.height};
    // With no text size given, the box at `kLayoutDpi` is the table's own left, top, width and
    // height.
    EXPECT_EQ(ControlBox(control, kLayoutDpi), table) << control.name;
    // Text that fits changes nothing; text that does not widens (and heightens) labels only.
    EXPECT_EQ(ControlBox(control, kLayoutDpi, 5, 5), table) << control.name;
    // Text 9 pixels wider and 2 taller than the control: a label grows to exactly that size and
    // keeps its table position, while every other kind keeps its table box.
    const Rect wide = ControlBox(control, kLayoutDpi, control.width + 9, control.height + 2);
    if (control.kind == ControlKind::kLabel) {
      EXPECT_EQ(wide, (Rect{control.left, control.top, control.width + 9, control.height + 2}));
    } else {
      EXPECT_EQ(wide, table) << control.name;
    }
  }
}

TEST(DialogLayoutTest, ScalesEveryEdgeAlikeSoNothingComesToOverlap) {
  struct Case {
    std::int32_t dpi;
    Rect client;
    Rect ok;
  } cases[] = {
      {96, {0, 0, 181, 210}, {16, 176, 73, 25}},
      {120, {0, 0, 226, 263}, {20, 220, 91, 31}},
      {144, {0, 0, 272, 315}, {24, 264, 110, 38}},
      {192, {0, 0, 362, 420}, {32, 352, 146, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientBox(kOptDialogLayout, c.dpi), c.client) << c.dpi;
    // Index 4 is the control this test calls OK. At 120 dots each length is multiplied by 1.25, so
    // 16, 176, 73 and 25 give 20, 220, 91.25 and 31.25, which round to 91 and 31; the client's 181
    // by 210 becomes 226.25 by 262.5, which rounds to 226 by 263.
    EXPECT_EQ(ControlBox(kOptDialogControls[4], c.dpi), c.ok) << c.dpi;
  }
  // At every fourth setting from 96 to 480 dots, each box must lie wholly inside the client box,
  // and each pair must overlap exactly when it overlaps at 96.
  for (std::int32_t dpi = 96; dpi <= 480; dpi += 4) {
    const Rect client = ClientBox(kOptDialogLayout, dpi);
    for (std::size_t a = 0; a < kOptDialogControls.size(); ++a) {
      const Rect box = ControlBox(kOptDialogControls[a], dpi);
      EXPECT_EQ(Intersect(box, client), box) << kOptDialogControls[a].name << " at " << dpi;
      for (std::size_t b = a + 1; b < kOptDialogControls.size(); ++b) {
        EXPECT_EQ(Overlap(box, ControlBox(kOptDialogControls[b], dpi)),
                  Overlap(ControlBox(kOptDialogControls[a], kLayoutDpi),
                          ControlBox(kOptDialogControls[b], kLayoutDpi)))
            << kOptDialogControls[a].name << " and " << kOptDialogControls[b].name << " at " << dpi;
      }
    }
  }
}

TEST(DialogLayoutTest, LengthsRoundToTheNearestPixelWithHalvesAwayFromZero) {
  struct Case {
    std::int32_t length, dpi, scaled;
  } cases[] = {
      {12, 96, 12}, {12, 144, 18}, {12, 192, 24}, {13, 144, 20}, {181, 144, 272},
      {1, 48, 1},   {1, 47, 0},    {-1, 48, -1},  {-3, 144, -5}, {0, 1000, 0},
  };
  // Each length is scaled by dpi/96: 13 at 144 is 19.5, which rounds up to 20; 1 at 47 is about
  // 0.49 and falls to 0; -3 at 144 is -4.5 and goes to -5.
  for (const Case& c : cases)
    EXPECT_EQ(ScaleForDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
}

TEST(DialogLayoutTest, TheDialogIsCentredOnTheScreen) {
  // The left edge is (640 - 181) / 2 = 229.5, with the half pixel dropped to 229. In the second
  // case the offset (1280 - 200) / 2 = 540 is added to the screen's own left edge of 1920.
  EXPECT_EQ(CentredIn({0, 0, 640, 480}, 181, 210), (Rect{229, 135, 181, 210}));
  EXPECT_EQ(CentredIn({1920, 0, 1280, 1024}, 200, 100), (Rect{2460, 462, 200, 100}));
  // Larger than the screen: centred all the same, so both ends are cut off alike.
  EXPECT_EQ(CentredIn({0, 0, 100, 100}, 300, 100), (Rect{-100, 0, 300, 100}));
}

}  // namespace
}  // namespace marulex
