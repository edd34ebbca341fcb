#include "big_block.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace keltrop {
namespace {

#ifdef __linux__
constexpr std::size_t huge_page = std::size_t(2) << 20;
constexpr std::size_t huge_from = huge_page;
// Smaller sizes come from the heap. Larger ones are mapped: their pages are zeros that cost
// nothing until touched, so a block larger than it needs to be costs no memory.
constexpr std::size_t mapped_from = std::size_t(64) << 10;

std::size_t mapped_size(std::size_t size) {
    const std::size_t unit = size >= huge_from ? huge_page : 4096;
    return (size + unit - 1) / unit * unit;
}
#endif

} // namespace

void* big_allocate(std::size_t size, bool zeroed) {
#ifdef __linux__
    if (size >= mapped_from) {
        // Huge pages need a block that starts at a huge page's boundary: one page more is
        // mapped, and what lies before the boundary and after the block is given back.
        const std::size_t size_mapped = mapped_size(size);
        const std::size_t extra = size >= huge_from ? huge_page : 0;
        void* p = ::mmap(nullptr, size_mapped + extra, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        if (extra != 0) {
            char* const start = static_cast<char*>(p);
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
            char* const aligned = start + ((huge_page - at % huge_page) % huge_page);
            if (aligned != start) {
                ::munmap(start, static_cast<std::size_t>(aligned - start));
            }
            if (aligned + size_mapped != start + size_mapped + extra) {
                ::munmap(aligned + size_mapped, static_cast<std::size_t>(start + extra - aligned));
            }
            p = aligned;
            ::madvise(p, size_mapped, MADV_HUGEPAGE); // a hint: it works without them
        }
        return p;
    }
#endif
    void* p = ::operator new(size > 0 ? size : 1);
    if (zeroed) {
        std::memset(p, 0, size);
    }
    return p;
}

void big_deallocate(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
#ifdef __linux__
    if (size >= mapped_from) {
        ::munmap(p, mapped_size(size));
        return;
    }
#endif
    (void)size;
    ::operator delete(p);
}

BigBlock::BigBlock(std::size_t size, bool zeroed)
    : data_(static_cast<char*>(big_allocate(size, zeroed))), size_(size) {}

BigBlock::~BigBlock() {
    big_deallocate(data_, size_);
}

BigBlock::BigBlock(BigBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

BigBlock& BigBlock::operator=(BigBlock&& other) noexcept {
    if (this != &other) {
        big_deallocate(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace keltrop
