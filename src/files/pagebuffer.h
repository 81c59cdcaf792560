#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

// A byte array for the merge's large data, taken straight from the system's pages: it grows
// without copying (the pages are moved, not their bytes), asks for large pages, and takes memory
// only where it is written.
class PageBuffer {
public:
    PageBuffer() = default;
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }
    std::string_view view() const { return std::string_view(m_data, m_size); }
    template <class T> T* as() const { return reinterpret_cast<T*>(m_data); }

    // Makes room for `bytes` in all. Throws std::bad_alloc when the system has no more.
    void reserve(size_t bytes);
    // Sets the size; bytes beyond the old size hold what they held, zero if never written.
    void resize(size_t bytes);
    // Grows by `bytes` and returns where they begin.
    char* extend(size_t bytes);
    void append(std::string_view bytes);
    void reset();

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace kestrune
