// The flags the update, draw and hit-test walks hand down the widget tree.
#pragma once

#include <cstdint>

namespace Kivo {

enum : std::uint32_t {
  WF_UPDATE = 0x01,
  WF_INVALIDATE_ON_UPDATE = 0x02,
  WF_DRAW = 0x04,
  WF_CLIP = 0x08,
  WF_MOUSE = 0x10,
  WF_FOCUS = 0x20,
};

// Every pass starts from these: update, draw, clip, mouse and focus.
inline constexpr std::uint32_t WF_DEFAULT_FLAGS = WF_UPDATE | WF_DRAW | WF_CLIP | WF_MOUSE | WF_FOCUS;

struct FlagChange {
  std::uint32_t add = 0;
  std::uint32_t remove = 0;

  constexpr std::uint32_t Apply(std::uint32_t flags) const { return (flags | add) & ~remove; }
  constexpr bool operator==(const FlagChange&) const = default;
};

// Widgets at or in front of the base modal widget walk with the above flags, those behind it
// with the below flags; once the walk has passed the modal widget the above flags stay in force.
struct PassFlags {
  std::uint32_t above = WF_DEFAULT_FLAGS;
  std::uint32_t below = WF_DEFAULT_FLAGS;
  bool aboveInForce = true;

  constexpr std::uint32_t Effective() const { return aboveInForce ? above : below; }
};

} // namespace Kivo
