#include "documents/XmlArena.h"

#include <new>

namespace inkbridge {

namespace {

// In front of each object: the arena it came from, null for the heap. A full alignment unit, so
// the object keeps the alignment new promises.
constexpr std::size_t kHeader = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

void* Place(void* block, std::pmr::memory_resource* arena) {
  *static_cast<std::pmr::memory_resource**>(block) = arena;
  return static_cast<char*>(block) + kHeader;
}

void* BlockOf(void* object) { return static_cast<char*>(object) - kHeader; }

}  // namespace

void* ArenaAllocated::operator new(std::size_t size) {
  return Place(::operator new(size + kHeader), nullptr);
}

void* ArenaAllocated::operator new(std::size_t size, std::pmr::memory_resource* arena) {
  if (arena == nullptr) return operator new(size);
  return Place(arena->allocate(size + kHeader, kHeader), arena);
}

void ArenaAllocated::operator delete(void* object) {
  if (object == nullptr) return;
  void* block = BlockOf(object);
  // An arena's objects go with the arena.
  if (*static_cast<std::pmr::memory_resource**>(block) == nullptr) ::operator delete(block);
}

void ArenaAllocated::operator delete(void* object, std::pmr::memory_resource*) {
  operator delete(object);
}

}  // namespace inkbridge
