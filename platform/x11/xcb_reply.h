// xcb hands out replies, errors and events as blocks from malloc that the caller frees; a Reply
// owns one. And the one way to wait for the server.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace marulex::x11 {

struct FreeBlock {
  void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeBlock>;

// Owns what xcb handed out (nullptr included): Owned(xcb_get_geometry_reply(...)).
template <typename T>
Reply<T> Owned(T* block) {
  return Reply<T>(block);
}

// Returns once the server has handled every request sent on `connection` before this call.
void RoundTrip(xcb_connection_t* connection);

}  // namespace marulex::x11
