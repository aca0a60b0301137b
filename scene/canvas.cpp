#include "scene/canvas.h"

#include <bit>

namespace marulex {

namespace {

std::int64_t Area(const Rect& r) {
  return std::int64_t{r.width} * r.height;
}

}  // namespace

Canvas::Canvas(std::int32_t width, std::int32_t height, const Surface& atlas,
               Composition composition, std::unique_ptr<PixelMemory> image1_memory)
    : image1_(width, height, std::move(image1_memory)),
      atlas_(atlas),
      drawn_now_(width, height),
      drawn_last_(width, height),
      changed_(width, height),
      sprite_tiles_(atlas) {
  if (composition == Composition::kFull) {
    image3_.emplace(width, height);
  } else {
    tiles_.emplace(width, height);
  }
}

Surface Canvas::Image3() const {
  if (image3_) return *image3_;
  Surface background(image1_.width, image1_.height);
  tiles_->Restore(background.Bounds(), atlas_, background);
  return background;
}

void Canvas::FillImage1Black() {
  FillBlack(image1_, image1_.Bounds());
}

void Canvas::PaintBackground(const Rect& sprite, std::int32_t dx, std::int32_t dy) {
  if (image3_) {
    marulex::Copy(atlas_, sprite.x, sprite.y, sprite.width, sprite.height, *image3_, dx, dy);
    return;
  }
  if (first_frame_) {
    tiles_->Paint(atlas_, sprite, dx, dy);
    return;
  }
  // The next frame brings the part on the grid to the screen; this one still shows the old
  // background, which a frame composed at its end has yet to wipe to.
  const Rect on_grid = Intersect({dx, dy, sprite.width, sprite.height}, grid_);
  if (!on_grid.Empty()) now_.painted.push_back(on_grid);
  if (composed_at_end_) {
    paints_.push_back({sprite, dx, dy});
    return;
  }
  tiles_->Paint(atlas_, sprite, dx, dy);
  drawn_now_.Add(on_grid);
}

void Canvas::BeginFrame(std::int32_t grid_width, std::int32_t grid_height) {
  grid_ = Intersect({0, 0, grid_width, grid_height}, image1_.Bounds());
  now_.grid = grid_;
  if (image3_) {
    marulex::Copy(*image3_, 0, 0, grid_.width, grid_.height, image1_, 0, 0);
    return;
  }
  whole_frame_ = first_frame_;
  if (first_frame_) {
    // Nothing has been shown yet (not even the black fill): the whole window is new.
    first_frame_ = false;
    composed_at_end_ = false;
    now_.marked = true;
    tiles_->Restore(grid_, atlas_, image1_);
    return;
  }
  // The last frame's sprites are known one by one: this frame's wait for its end.
  composed_at_end_ = last_.complete && last_.grid == grid_;
  if (composed_at_end_) return;
  now_.marked = true;
  // After a frame of many sprites this one is likely to draw many too: it keeps none.
  now_.complete = last_.cost <= MostCost();
  RestoreLast();
}

void Canvas::RestoreLast() {
  const std::int64_t grid_area = Area(grid_);
  if (last_.complete && (!last_.marked || last_.cost <= grid_area)) {
    for (const Draw& drawn : last_.draws)
      tiles_->Restore(Intersect(drawn.to, grid_), atlas_, image1_);
    for (const Rect& painted : last_.painted)
      tiles_->Restore(painted, atlas_, image1_);
  } else if (2 * drawn_last_.Count() * kTile * kTile > grid_area) {
    // Writing the grid front to back costs less than jumping from run to run.
    tiles_->Restore(grid_, atlas_, image1_);
  } else {
    drawn_last_.ForEachRun(
        [&](const Rect& run) { tiles_->Restore(Intersect(run, grid_), atlas_, image1_); });
  }
}

void Canvas::DrawSprite(const Rect& sprite, std::int32_t dx, std::int32_t dy) {
  Draw draw{{dx, dy, sprite.width, sprite.height}, sprite.x, sprite.y};
  // A sprite of the atlas that lands wholly on Image1, as nearly all do, needs no clipping.
  if (!(sprite.x >= 0 && sprite.y >= 0 && dx >= 0 && dy >= 0 && sprite.width > 0 &&
        sprite.height > 0 && sprite.width <= atlas_.width - sprite.x &&
        sprite.height <= atlas_.height - sprite.y && sprite.width <= image1_.width - dx &&
        sprite.height <= image1_.height - dy)) {
    const CopyArea area = ClipCopy(atlas_.Bounds(), sprite.x, sprite.y, sprite.width, sprite.height,
                                   image1_.Bounds(), dx, dy);
    if (area.to.Empty()) return;
    draw.to = area.to;
    draw.sx = area.sx;
    draw.sy = area.sy;
  }
  if (image3_) {
    Copy(draw);
    return;
  }
  now_.cost += kDrawCost + Area(draw.to);
  if (composed_at_end_) {
    if (now_.cost <= MostCost()) {
      now_.draws.push_back(draw);
      return;
    }
    DrawNow();
  }
  if (now_.complete) {
    if (now_.cost <= MostCost()) {
      now_.draws.push_back(draw);
    } else {
      now_.complete = false;
    }
  }
  drawn_now_.Add(draw.to);
  // The copy last: nothing of the canvas has to be read again after it has written pixels.
  Copy(draw);
}

void Canvas::DrawNow() {
  composed_at_end_ = false;
  now_.marked = true;
  RestoreLast();
  for (const Draw& draw : now_.draws) {
    Copy(draw);
    drawn_now_.Add(draw.to);
  }
  for (const Paint& paint : paints_)
    tiles_->Paint(atlas_, paint.sprite, paint.dx, paint.dy);
  paints_.clear();
  for (const Rect& painted : now_.painted)
    drawn_now_.Add(painted);
}

void Canvas::EndFrame() {
  if (image3_) {
    // The reference path does not track what it draws: every frame is new everywhere.
    changed_rects_.clear();
    if (!image1_.pixels.empty()) changed_rects_.push_back(image1_.Bounds());
    return;
  }
  if (composed_at_end_) {
    Compose();
  } else if (whole_frame_) {
    changed_.Add(image1_.Bounds());
  } else {
    // What this frame drew over, and what the last one did, which this frame wiped.
    changed_.Add(drawn_now_);
    if (last_.marked) {
      changed_.Add(drawn_last_);
    } else {
      for (const Draw& drawn : last_.draws)
        changed_.Add(drawn.to);
      for (const Rect& painted : last_.painted)
        changed_.Add(painted);
    }
  }
  ListChanged();
  changed_.Clear();
  std::swap(drawn_now_, drawn_last_);
  drawn_now_.Clear();
  std::swap(now_, last_);
  now_.draws.clear();
  now_.painted.clear();
  now_.complete = true;
  now_.marked = false;
  now_.cost = 0;
  composed_at_end_ = false;
}

void Canvas::ListChanged() {
  changed_rects_.clear();
  std::int64_t cost = 0;
  changed_.ForEachBand(kBridge, [&](const Rect& piece) {
    changed_rects_.push_back(piece);
    cost += kPieceCost + piece.height * (kRowCost + kPiecePixelCost * piece.width);
  });
  if (cost > kPieceCost + image1_.height * (kRowCost + std::int64_t{image1_.width})) {
    changed_rects_.assign(1, image1_.Bounds());
  }
}

void Canvas::Compose() {
  FindUnchanged();
  // What either frame drew over changed, less what is known not to: a sprite drawn again in the
  // same place changed only in the tiles in which the two differ. The background under the last
  // frame's sprites changed back, unless a sprite covers it again in the same place or it showed
  // just the background.
  for (const Draw& drawn : last_.draws) {
    if (drawn.unchanged) continue;
    changed_.Add(drawn.to);
    if (drawn.partner == kNone) tiles_->Restore(Intersect(drawn.to, grid_), atlas_, image1_);
  }
  for (const Rect& painted : last_.painted) {
    changed_.Add(painted);
    tiles_->Restore(painted, atlas_, image1_);
  }
  for (const Draw& draw : now_.draws) {
    if (!draw.unchanged) {
      changed_.Add(draw.to);
    } else if (draw.partner != kNone) {
      const Draw& was = last_.draws[static_cast<std::size_t>(draw.partner)];
      const std::uint64_t tiles =
          *sprite_tiles_.Differing(draw.to, was.sx, was.sy, draw.sx, draw.sy);
      const std::int32_t first = draw.to.x / kTile;
      for (std::int32_t row = 0; row * kTile < draw.to.y % kTile + draw.to.height; ++row)
        changed_.AddTiles(draw.to.y / kTile + row, first, tiles >> (row * 8) & 0xFF);
    }
  }
  // The sprites over it in order: wholly, or an unchanged one where it lies within what changed.
  for (const Draw& draw : now_.draws) {
    if (draw.unchanged) {
      changed_.ForEachIn(draw.to, [&](const Rect& part) { Copy(draw, part); });
    } else {
      Copy(draw);
    }
  }
  for (const Paint& paint : paints_)
    tiles_->Paint(atlas_, paint.sprite, paint.dx, paint.dy);
  paints_.clear();
}

void Canvas::FindUnchanged() {
  const std::size_t now_count = now_.draws.size();
  const std::size_t last_count = last_.draws.size();
  // The last frame's sprites by their place.
  const std::size_t slots = std::bit_ceil(2 * last_count + 1);
  const int shift = 64 - std::countr_zero(slots);
  by_place_.assign(slots, kNone);
  const auto first_slot = [&](const Rect& to) {
    const std::uint64_t place = static_cast<std::uint64_t>(static_cast<std::uint32_t>(to.x)) << 32 |
                                static_cast<std::uint32_t>(to.y);
    return shift == 64 ? 0 : static_cast<std::size_t>((place * 0x9E3779B97F4A7C15u) >> shift);
  };
  for (std::size_t j = 0; j < last_count; ++j) {
    Draw& drawn = last_.draws[j];
    drawn.partner = kNone;
    drawn.unchanged = false;
    std::size_t slot = first_slot(drawn.to);
    while (by_place_[slot] != kNone)
      slot = (slot + 1) & (slots - 1);
    by_place_[slot] = static_cast<std::int32_t>(j);
  }
  // A sprite of this frame pairs with one of the last in the same place (and of the same size),
  // whose tiles it covers again.
  candidates_.clear();
  for (std::size_t i = 0; i < now_count; ++i) {
    Draw& draw = now_.draws[i];
    for (std::size_t slot = first_slot(draw.to); by_place_[slot] != kNone;
         slot = (slot + 1) & (slots - 1)) {
      Draw& drawn = last_.draws[static_cast<std::size_t>(by_place_[slot])];
      if (drawn.to == draw.to && drawn.partner == kNone) {
        draw.partner = by_place_[slot];
        drawn.partner = static_cast<std::int32_t>(i);
        // Where the two differ is known for sprites of up to 8 tiles each way.
        if (sprite_tiles_.Differing(draw.to, drawn.sx, drawn.sy, draw.sx, draw.sy)) {
          candidates_.push_back(i);
        }
        break;
      }
    }
  }
  // A sprite of the last frame that showed just the background: the frame shows the background
  // there again, or what it draws there.
  for (std::size_t j = 0; j < last_count; ++j) {
    const Draw& drawn = last_.draws[j];
    // Only a sprite on the tile grid can be one (a quick test before the background's).
    if (drawn.partner == kNone && drawn.to.x % kTile == 0 && drawn.to.y % kTile == 0 &&
        tiles_->Shows(drawn.to, drawn.sx, drawn.sy)) {
      candidates_.push_back(now_count + j);
    }
  }
  if (candidates_.empty()) return;
  // Such a sprite is known not to change its pixels only while no other lies on its tiles.
  const auto to_of = [&](std::size_t candidate) -> const Rect& {
    return candidate < now_count ? now_.draws[candidate].to : last_.draws[candidate - now_count].to;
  };
  const std::size_t words_per_row =
      static_cast<std::size_t>(image1_.width + 64 * kTile - 1) / (64 * kTile);
  once_.resize(words_per_row * static_cast<std::size_t>((image1_.height + kTile - 1) / kTile), 0);
  twice_.resize(once_.size(), 0);
  // Calls visit(word) with the tiles of it that `to` (on Image1) touches, for each word.
  const auto for_each_word = [&](const Rect& to, auto&& visit) {
    const std::int32_t first = to.x / kTile;
    const std::int32_t last = (to.x + to.width - 1) / kTile;
    const std::size_t first_row = static_cast<std::size_t>(to.y / kTile);
    const std::size_t end_row = static_cast<std::size_t>((to.y + to.height - 1) / kTile) + 1;
    for (std::int32_t word = first / 64; word <= last / 64; ++word) {
      const std::uint64_t tiles =
          BitsFromTo(word == first / 64 ? static_cast<unsigned>(first % 64) : 0,
                     word == last / 64 ? static_cast<unsigned>(last % 64) : 63);
      for (std::size_t at = first_row * words_per_row + static_cast<std::size_t>(word);
           at < end_row * words_per_row; at += words_per_row) {
        visit(at, tiles);
      }
    }
  };
  for (const std::size_t candidate : candidates_) {
    for_each_word(to_of(candidate), [&](std::size_t word, std::uint64_t tiles) {
      twice_[word] |= once_[word] & tiles;
      once_[word] |= tiles;
    });
  }
  for (const std::size_t candidate : candidates_) {
    bool alone = true;
    for_each_word(to_of(candidate), [&](std::size_t word, std::uint64_t tiles) {
      alone = alone && (twice_[word] & tiles) == 0;
    });
    if (!alone) continue;
    if (candidate < now_count) {
      Draw& draw = now_.draws[candidate];
      draw.unchanged = true;
      last_.draws[static_cast<std::size_t>(draw.partner)].unchanged = true;
    } else {
      last_.draws[candidate - now_count].unchanged = true;
    }
  }
  for (const std::size_t candidate : candidates_) {
    for_each_word(to_of(candidate), [&](std::size_t word, std::uint64_t tiles) {
      once_[word] &= ~tiles;
      twice_[word] &= ~tiles;
    });
  }
}

}  // namespace marulex
