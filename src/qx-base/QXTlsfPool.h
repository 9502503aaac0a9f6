#ifndef QX_TLSF_POOL_H
#define QX_TLSF_POOL_H

#include <cstddef>

// Two-level segregated fit pool: constant-time allocation and release inside
// one caller-provided block of memory. No lock of its own.
//
// Blocks are 16-byte aligned (what malloc guarantees on 64-bit Linux, and what
// SSE loads and long double need): requests round up to a multiple of 16 and
// to at least 16 bytes, and a used block costs a 16-byte header.

// The address of a pool's control structure.
typedef void* tlsf_pool_t;

// Lays a pool out over the given memory; null when the memory is too small
// for the control structure and one block, or too large for the size classes.
tlsf_pool_t tlsf_pool_create(void* memory, size_t bytes);

// At least size bytes aligned to 16, or null (size 0, size of 2^30 or more, no fit).
void* tlsf_pool_alloc(tlsf_pool_t pool, size_t size);

// Null is ignored.
void tlsf_pool_release(tlsf_pool_t pool, void* pointer);

// Null pointer allocates; size 0 releases and returns null; otherwise the
// block grown or trimmed in place, or moved. When a move fails the result is
// null and the old block stays valid.
void* tlsf_pool_resize(tlsf_pool_t pool, void* pointer, size_t size);

// Usable bytes of a block handed out by the pool (the rounded request or more).
size_t tlsf_pool_block_size(const void* pointer);

// The process-wide pool slot that the qx_ allocator calls test: null, or the
// location of the handle of the pool they use in place of the system allocator.
// Nothing in the engine installs a pool.
tlsf_pool_t* tlsf_pool_slot();
void tlsf_pool_set_slot(tlsf_pool_t* location);

#endif
