/*
 * Holds one anonymous private mapping, grown with mremap, which may move the pages to a new
 * address, so pointers from data() or extend() go stale after any growth; capacity is kept in
 * whole 2 MiB units, and the mapping is unmapped on reset, move-assignment or destruction.
 */
#include "files/pagebuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace kestrune {
namespace {

// The size of a large page: memory is taken in these units.
constexpr size_t Granule = size_t(2) << 20;

size_t roundUp(size_t bytes)
{
    // Guards the addition below: without it a size near SIZE_MAX would wrap and round down to a
    // tiny capacity.
    if (bytes > SIZE_MAX - Granule)
        throw std::bad_alloc();
    return (bytes + Granule - 1) / Granule * Granule;
}

} // namespace

PageBuffer::~PageBuffer()
{
    reset();
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept
{
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void PageBuffer::reserve(size_t bytes)
{
    if (bytes <= m_capacity)
        return;
    // Grows by at least half again, so that appending needs few remaps: from 4 MiB, asking for 4.5
    // MiB takes max(4.5, 6) = 6 MiB, already whole units.
    const size_t capacity = roundUp(std::max(bytes, m_capacity + m_capacity / 2));
    void* pages;
    if (m_data)
        pages = ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
    else
        pages = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // Far fewer page faults; where large pages are off, this changes nothing.
    ::madvise(pages, capacity, MADV_HUGEPAGE);
    m_data = static_cast<char*>(pages);
    m_capacity = capacity;
}

void PageBuffer::resize(size_t bytes)
{
    reserve(bytes);
    m_size = bytes;
}

char* PageBuffer::extend(size_t bytes)
{
    // The sum is checked before it is made, so an overflowing request throws instead of shrinking
    // the size.
    if (bytes > SIZE_MAX - m_size)
        throw std::bad_alloc();
    const size_t old = m_size;
    resize(m_size + bytes);
    return m_data + old;
}

void PageBuffer::append(std::string_view bytes)
{
    if (!bytes.empty())
        std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
}

void PageBuffer::reset()
{
    if (m_data)
        ::munmap(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

} // namespace kestrune
