#pragma once

#include <cstddef>
#include <memory_resource>

namespace inkbridge {

// What the XML model's nodes and attributes are made of: a node loaded from a file is taken from
// the arena of the node that owns it (a std::pmr::monotonic_buffer_resource), so a parse costs a
// few large allocations instead of one per node, attribute and list, and freeing the tree gives
// nothing back piece by piece. A node made by the program itself (new, make_unique) comes from
// the heap as before.
//
// Both kinds are held by std::unique_ptr with its usual deleter: delete of an arena object runs
// its destructor and leaves the memory to the arena, which a word in front of every object tells.
struct ArenaAllocated {
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, std::pmr::memory_resource* arena);
  static void operator delete(void* object);
  // Only used when a constructor throws during new with an arena.
  static void operator delete(void* object, std::pmr::memory_resource* arena);
};

}  // namespace inkbridge
