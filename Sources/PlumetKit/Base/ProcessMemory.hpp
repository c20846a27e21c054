#pragma once

// How the process's memory allocator treats the memory the process frees.
// Declared here so that the programs can choose it; implemented over the C
// library's allocator in Platform/ProcessMemory.cpp.
namespace plumet::ProcessMemory {

// Has the allocator keep what the process frees for its next allocations
// rather than give it back to the system at once: blocks under 32 MB come
// from its heaps, and a heap keeps up to 64 MB free at its end (the most the
// allocator's own adaptive rule would come to). Memory given back is taken
// again a page fault a page, which virtual machines make costly; a process
// that takes and frees large blocks on many threads at once (an import
// analysing a book's pictures) gains far more time than the memory it keeps
// costs. For the whole process, from now on; nothing where the allocator
// has no such settings.
void keepFreedMemory();

} // namespace plumet::ProcessMemory
